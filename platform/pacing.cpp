// pacing.cpp -- how long to wait after a swap, decided from the first swaps of each window
#include "platform/pacing.h"

#include <algorithm>

void SwapPacer::start(int refreshHz, int64_t now) {
    interval_ = nanosecondsPerSecond / (refreshHz > 0 ? refreshHz : unknownRefreshHz);
    verdict_ = Verdict::Watching;
    last_ = now;
    watched_ = 0;
}

int64_t SwapPacer::afterSwap(int64_t now) {
    switch (verdict_) {
    case Verdict::DriverWaits: return 0;
    case Verdict::Watching: {
        spacings_[watched_++] = now - last_;
        last_ = now;
        if (watched_ < watchedSwaps) return 0;
        // The median, so that one slow frame (the first, which builds the driver's shaders) or one
        // quick one does not decide.
        std::nth_element(spacings_, spacings_ + watchedSwaps / 2, spacings_ + watchedSwaps);
        const bool waits = spacings_[watchedSwaps / 2] * 100 >= interval_ * waitsFromPercent;
        verdict_ = waits ? Verdict::DriverWaits : Verdict::Paces;
        return 0;
    }
    case Verdict::Paces: {
        // Due one interval after the last present; a frame that came late starts the count afresh
        // rather than hurrying the next ones to catch up.
        const int64_t due = last_ + interval_;
        if (now >= due) {
            last_ = now;
            return 0;
        }
        last_ = due;
        return due;
    }
    }
    return 0;
}
