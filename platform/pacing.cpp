// pacing.cpp -- how long to wait after a swap, from the spans of the last few frames
#include "platform/pacing.h"

#include <algorithm>

void SwapPacer::start(int refreshHz, int64_t now) {
    interval_ = nanosecondsPerSecond / (refreshHz > 0 ? refreshHz : unknownRefreshHz);
    paces_ = false;
    resumed_ = now;
    lastDue_ = now;
    seen_ = 0;
}

int64_t SwapPacer::afterSwap(int64_t now) {
    spans_[seen_ % watchedSwaps] = now - resumed_;
    if (++seen_ % watchedSwaps == 0) {
        // The median, so that one slow frame (a new shader being built) or one quick one does not decide.
        int64_t sorted[watchedSwaps];
        std::copy(spans_, spans_ + watchedSwaps, sorted);
        std::nth_element(sorted, sorted + watchedSwaps / 2, sorted + watchedSwaps);
        paces_ = sorted[watchedSwaps / 2] * 100 < interval_ * waitsFromPercent;
    }
    int64_t until = 0;
    if (paces_) {
        // Due one interval after the last present; a frame that came late starts the count afresh
        // rather than hurrying the next ones to catch up.
        const int64_t due = lastDue_ + interval_;
        until = now < due ? due : 0;
        lastDue_ = until ? due : now;
    } else {
        lastDue_ = now;
    }
    resumed_ = until ? until : now;
    return until;
}
