// timer_test.cpp -- the frame clock against a counter the test controls
#include <gtest/gtest.h>

#include <vector>

#include "platform/timer.h"
#include "support/fake_platform.h"

namespace {

constexpr int64_t microsecond = 1;          // the fake counter runs at 1 MHz
constexpr int64_t millisecond = 1000 * microsecond;

// Readings that repeat a few times before they move, like a coarse clock.
class StickyClock : public FakePlatform {
public:
    int repeats = 0;  // how many extra readings return the same value before it moves
    int64_t counter() override {
        if (held_ < repeats) {
            held_++;
            return now;
        }
        held_ = 0;
        now += counterStep;
        return now;
    }
private:
    int held_ = 0;
};

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (float& time : frameTimes) time = 0.0001f;
        frameSlot = 0;
        frameTimeAverage = 0.0001f;
        frameDelta = 0;
        clock.now = 5000;
        setClockRate(1, 1);
        timerStart();
    }

    // Advances the counter by one step before the next reading and ticks.
    void frameOf(int64_t steps) {
        clock.counterStep = steps;
        tickFrameDelta();
    }

    static float meanOfSlots() {
        float sum = 0;
        for (float time : frameTimes) sum += time;
        return sum * 0.2f;
    }

    StickyClock clock;
    PlatformScope scope{clock};
};

TEST_F(TimerTest, firstFrameLandsInSlotOneBesideTheStartValues) {
    frameOf(10 * millisecond);
    float step = float(10 * millisecond) * float(1.0 / 1e6);
    EXPECT_EQ(frameSlot, 1);
    EXPECT_EQ(frameTimes[1], step);
    float expected = ((((0.0f + 0.0001f) + step) + 0.0001f) + 0.0001f) + 0.0001f;
    EXPECT_EQ(frameDelta, expected * 0.2f);
}

TEST_F(TimerTest, aStallCountsAsAQuarterSecondAtMost) {
    frameOf(3000 * millisecond);
    EXPECT_EQ(frameTimes[1], 0.25f);
    EXPECT_NEAR(frameDelta, (0.25f + 0.0004f) * 0.2f, 1e-7);
}

TEST_F(TimerTest, slotsFillFromOneAroundToZero) {
    const int expectedSlots[] = {1, 2, 3, 4, 0, 1};
    for (int slot : expectedSlots) {
        frameOf(16 * millisecond);
        EXPECT_EQ(frameSlot, slot);
    }
    EXPECT_EQ(frameDelta, meanOfSlots());
    EXPECT_NEAR(frameDelta, 0.016f, 1e-6);
}

TEST_F(TimerTest, equalReadingsAreWaitedOutSoNoStepIsZero) {
    clock.repeats = 3;
    for (int frame = 0; frame < 5; frame++) {
        frameOf(1 * microsecond);
        EXPECT_GT(frameTimes[frameSlot], 0.0f) << "frame " << frame;
    }
}

TEST_F(TimerTest, restartMakesTheNextStepTheTimeSinceTheRestart) {
    frameOf(100 * millisecond);
    frameOf(100 * millisecond);
    clock.now += 40 * millisecond;  // time passes before the restart
    timerStart();
    frameOf(20 * millisecond);
    EXPECT_NEAR(frameTimes[frameSlot], 0.020f, 1e-6);
    EXPECT_GT(frameTimes[frameSlot], 0.0f);
}

// A slower clock takes its steps from the counter's, scaled, from the reading the pace changed at
// on: the steps before stay as they were, the cap holds the slowed step, and 1 / 1 is the counter.
TEST_F(TimerTest, aSlowerClockScalesEveryStepFromTheChangeOnAndCapsTheScaledStep) {
    frameOf(20 * millisecond);
    EXPECT_NEAR(frameTimes[frameSlot], 0.020f, 1e-7);
    setClockRate(4, 5);
    frameOf(20 * millisecond);
    EXPECT_NEAR(frameTimes[frameSlot], 0.016f, 1e-7);
    frameOf(250 * millisecond);
    EXPECT_NEAR(frameTimes[frameSlot], 0.2f, 1e-7) << "a quarter second of the counter is a fifth of the game's";
    frameOf(400 * millisecond);
    EXPECT_EQ(frameTimes[frameSlot], 0.25f) << "the cap is on the game's clock";
    setClockRate(1, 1);
    frameOf(20 * millisecond);
    EXPECT_NEAR(frameTimes[frameSlot], 0.020f, 1e-7);
}

TEST_F(TimerTest, withoutACounterTheTickIsAMillisecond) {
    clock.frequency = 0;
    timerStart();
    clock.now = 5000 + 250;  // no new start value is taken: the last one (5000) still counts
    EXPECT_NEAR(timerElapsed(), 0.25f, 1e-6);
}

}  // namespace

// Paused play holds the clock: whatever time the hold took, the steps after it are the ones a
// run without it takes, to the bit, and a hold that took no time changes no reading at all.
TEST(FrameClockHold, theStepsAfterAHoldAreTheOnesOfARunWithoutIt) {
    constexpr int64_t frame = 16 * millisecond;
    constexpr int64_t second = 1000 * millisecond;
    const struct {
        const char* what;
        int64_t firstHold;   // counts the first hold took; 0: none
        int64_t secondHold;  // a second hold straight after the first one's resuming tick; 0: none
    } cases[] = {
        {"a hold that took no time", 0, 0},
        {"ten seconds", 10 * second, 0},
        {"an hour", 3600 * second, 0},
        {"ten seconds, then at once one more", 10 * second, 1 * second},
    };
    // Six ticks, the holds (if any) after the sixth and the seventh, then three more.
    auto deltas = [&](int64_t firstHold, int64_t secondHold, bool holding) {
        StickyClock clock;
        PlatformScope scope{clock};
        for (float& time : frameTimes) time = 0.0001f;
        frameSlot = 0;
        clock.now = 5000;
        timerStart();
        clock.counterStep = frame;
        std::vector<float> seen;
        for (int tick = 1; tick <= 10; tick++) {
            const int64_t hold = tick == 7 ? firstHold : tick == 8 ? secondHold : 0;
            if (holding && hold > 0) {
                holdFrameClock();
                clock.now += hold;
            }
            tickFrameDelta();
            seen.push_back(frameDelta);
        }
        return seen;
    };
    for (const auto& c : cases) EXPECT_EQ(deltas(c.firstHold, c.secondHold, true), deltas(0, 0, false)) << c.what;
}
