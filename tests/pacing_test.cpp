// pacing_test.cpp -- when the swap is left to the driver and when it waits out the display's refresh itself
#include <gtest/gtest.h>

#include <vector>

#include "platform/pacing.h"

namespace {

constexpr int64_t ms = 1000000;

// Feeds the pacer the swaps of a window whose frames take `frame` each, sleeping as told; gives
// the time each present was made at, after the watched ones.
std::vector<int64_t> presents(int refreshHz, int64_t frame, int count) {
    SwapPacer pacer;
    int64_t now = 0;
    pacer.start(refreshHz, now);
    std::vector<int64_t> made;
    for (int i = 0; i < SwapPacer::watchedSwaps + count; i++) {
        now += frame;
        if (i >= SwapPacer::watchedSwaps) made.push_back(now);
        if (const int64_t until = pacer.afterSwap(now)) now = until;
    }
    return made;
}

TEST(SwapPacing, aDriverThatWaitsForTheDisplayIsLeftAloneAndAFastOneIsHeldToTheRefreshRate) {
    const struct {
        const char* name;
        int refreshHz;
        int64_t frame;
        int64_t spacing;  // between presents once decided
    } cases[] = {
        {"vsync at 60 Hz", 60, 1000 * ms / 60, 1000 * ms / 60},
        {"no vsync, 2 ms frames, 60 Hz", 60, 2 * ms, 1000 * ms / 60},
        {"no vsync, 2 ms frames, 144 Hz", 144, 2 * ms, 1000 * ms / 144},
        {"no vsync, a display that does not say", 0, 2 * ms, 1000 * ms / 60},
        {"frames slower than the display", 60, 25 * ms, 25 * ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int64_t> made = presents(c.refreshHz, c.frame, 20);
        for (size_t i = 1; i < made.size(); i++) EXPECT_EQ(made[i] - made[i - 1], c.spacing) << "present " << i;
    }
}

TEST(SwapPacing, aLateFrameStartsTheCountAfreshInsteadOfHurryingTheNextOnes) {
    SwapPacer pacer;
    pacer.start(60, 0);
    int64_t now = 0;
    for (int i = 0; i < SwapPacer::watchedSwaps; i++) pacer.afterSwap(now += ms);
    ASSERT_TRUE(pacer.paces());
    const int64_t due = pacer.afterSwap(now += ms);
    ASSERT_GT(due, now);
    now = due + 40 * ms;                     // a frame that took far longer than the display's interval
    EXPECT_EQ(pacer.afterSwap(now), 0);      // presented at once
    EXPECT_EQ(pacer.afterSwap(now + ms), now + pacer.interval());  // and the next one a whole interval on
}

// A fresh system builds its shaders in the first frames: slow ones must not decide for good.
TEST(SwapPacing, slowFirstFramesOfAColdShaderCacheDoNotKeepAFastDriverUnpaced) {
    SwapPacer pacer;
    pacer.start(60, 0);
    int64_t now = 0;
    for (int i = 0; i < SwapPacer::watchedSwaps; i++) pacer.afterSwap(now += 40 * ms);
    EXPECT_FALSE(pacer.paces());
    for (int i = 0; i < SwapPacer::watchedSwaps; i++)
        if (const int64_t until = pacer.afterSwap(now += 2 * ms)) now = until;
    EXPECT_TRUE(pacer.paces());
    int64_t last = now;
    for (int i = 0; i < 5; i++) {
        now += 2 * ms;
        const int64_t until = pacer.afterSwap(now);
        ASSERT_GT(until, 0) << i;
        EXPECT_EQ(until - last, pacer.interval()) << i;
        last = now = until;
    }
}

TEST(SwapPacing, everyNewWindowIsWatchedAgain) {
    SwapPacer pacer;
    pacer.start(60, 0);
    int64_t now = 0;
    for (int i = 0; i < SwapPacer::watchedSwaps; i++) pacer.afterSwap(now += ms);
    ASSERT_TRUE(pacer.paces());
    pacer.start(60, now);  // the full-screen toggle's window, on a driver that waits there
    for (int i = 0; i < SwapPacer::watchedSwaps; i++) EXPECT_EQ(pacer.afterSwap(now += pacer.interval()), 0);
    EXPECT_FALSE(pacer.paces());
    EXPECT_FALSE(pacer.watching());
}

}  // namespace
