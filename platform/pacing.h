// pacing.h -- presents frames at the display's rate where the driver's buffer swap does not wait for it
//
// With vsync the driver's swap blocks until the display takes the picture. Some drivers never
// block (a virtual X server, a software renderer, some remote desktops), and a game that swaps
// as fast as it can there burns whole cores on pictures nobody sees. The pacer times each frame
// from where the game resumed after the last swap to the end of this one: with a driver that
// waits, that span fills the display's interval. Every few swaps it looks at the last ones; where
// they come quicker than the display refreshes, it says how long to wait after each swap so that
// the swaps keep the display's rate. It only keeps time: the caller sleeps, and the frame clock
// still reads whatever time has passed.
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

    bool paces() const { return paces_; }
    bool watching() const { return seen_ < watchedSwaps; }  // the window's first look is not taken yet
    int64_t interval() const { return interval_; }

    // How many frames each look takes in, and the share of the refresh interval below which their
    // median span counts as a driver that does not wait. Looking again and again, rather than
    // once, lets the slow first frames of a cold shader cache decide nothing for good.
    static constexpr int watchedSwaps = 9;
    static constexpr int64_t waitsFromPercent = 90;

private:
    int64_t interval_ = nanosecondsPerSecond / unknownRefreshHz;
    bool paces_ = false;
    int64_t resumed_ = 0;  // when the game went on after the last swap (after the pacer's wait)
    int64_t lastDue_ = 0;  // when the last present was due
    int64_t spans_[watchedSwaps] = {};
    int seen_ = 0;
};
