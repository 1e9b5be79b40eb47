// timer.cpp -- the frame clock over the platform's high-resolution counter
#include "platform/timer.h"

#include "platform/platform.h"

constexpr float fallbackTick = 0.001f;     // seconds per step when there is no counter
constexpr float startFrameTime = 0.0001f;  // what every slot holds before its first frame
constexpr float longestStep = 0.25f;       // a stall counts as no more than this
constexpr float slotShare = 1.0f / frameTimeSlots;  // the mean is taken as a product

float frameDelta = 0;
float frameTimes[frameTimeSlots] = {startFrameTime, startFrameTime, startFrameTime, startFrameTime,
                                    startFrameTime};
uint8_t frameSlot = 0;
float frameTimeAverage = startFrameTime;
float previousReading = 0;

static int64_t clockStart = 0;
static float clockTick = 0;

void timerStart() {
    clockTick = fallbackTick;
    int64_t frequency = 0;
    if (platform->counterFrequency(frequency) && frequency != 0) {
        clockTick = float(1.0 / double(frequency));
        clockStart = platform->counter();
    }
    previousReading = 0;
}

float timerElapsed() {
    int64_t steps = platform->counter() - clockStart;
    return float(steps) * clockTick;
}

void tickFrameDelta() {
    frameSlot = uint8_t((frameSlot + 1) % frameTimeSlots);

    // Spin, never sleep: the step must not be zero, and a sleep would cost a frame.
    float now = timerElapsed();
    while (now == previousReading) now = timerElapsed();

    float step = now - previousReading;
    if (step > longestStep) step = longestStep;
    frameTimes[frameSlot] = step;
    previousReading = now;

    frameTimeAverage = 0;
    for (float time : frameTimes) frameTimeAverage += time;
    frameTimeAverage = frameTimeAverage * slotShare;
    frameDelta = frameTimeAverage;
}
