// pacing.h -- presents frames at the display's rate where the driver's buffer swap does not wait for it
//
// With vsync the driver's swap blocks until the display takes the picture. Some drivers never
// block (a virtual X server, a software renderer, some remote desktops), and a game that swaps
// as fast as it can there burns whole cores on pictures nobody sees. The pacer watches the first
// swaps of each window; where they come faster than the display refreshes, it says how long to
// wait after each swap so that the swaps keep the display's rate. It only keeps time: the caller
// sleeps, and the frame clock still reads whatever time has passed.
#pragma once

#include <cstdint>

constexpr int64_t nanosecondsPerSecond = 1000000000;
constexpr int unknownRefreshHz = 60;  // what a display that does not say is taken to refresh at

class SwapPacer {
public:
    // A new window, on a display refreshing refreshHz times a second (0 or less: not known).
    void start(int refreshHz, int64_t now);
    // After each swap, the time it ended: the time to sleep until before the next frame, or 0.
    int64_t afterSwap(int64_t now);

    bool paces() const { return verdict_ == Verdict::Paces; }
    bool watching() const { return verdict_ == Verdict::Watching; }
    int64_t interval() const { return interval_; }

    // How many swaps are watched before the pacer decides, and the share of the refresh interval
    // below which their median spacing counts as a driver that does not wait.
    static constexpr int watchedSwaps = 9;
    static constexpr int64_t waitsFromPercent = 90;

private:
    enum class Verdict { Watching, DriverWaits, Paces };
    Verdict verdict_ = Verdict::DriverWaits;
    int64_t interval_ = nanosecondsPerSecond / unknownRefreshHz;
    int64_t last_ = 0;          // the last swap's end while watching, the last present's due time after
    int64_t spacings_[watchedSwaps] = {};
    int watched_ = 0;
};
