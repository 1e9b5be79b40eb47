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
static int64_t lastCount = 0;      // the clock's count at the last reading
static int64_t tickAt = 0;         // counts from clockStart to the last tick's reading
static int64_t tickStepCount = 0;  // counts between the last two ticks, a hold left out
static bool held = false;
static int64_t rateParts = 1;    // the clock's pace as a share of the counter's
static int64_t rateWhole = 1;
static int64_t rateFromRaw = 0;  // the counter when the pace last changed ...
static int64_t rateFromCount = 0;  // ... and the clock's count then
static int64_t lastRaw = 0;      // the counter at the last reading

// The clock's count at a reading of the counter.
static int64_t clockCount(int64_t raw) {
    lastRaw = raw;
    if (rateParts == rateWhole) return rateFromCount + (raw - rateFromRaw);
    return rateFromCount + (raw - rateFromRaw) * rateParts / rateWhole;
}

void timerStart() {
    clockTick = fallbackTick;
    int64_t frequency = 0;
    if (platform->counterFrequency(frequency) && frequency != 0) {
        clockTick = float(1.0 / double(frequency));
        clockStart = platform->counter();
        // The slowed clock starts with the counter, so that its steps are the same whatever the
        // counter read before.
        rateFromRaw = rateFromCount = lastRaw = clockStart;
    }
    previousReading = 0;
    lastCount = clockStart;
    tickAt = 0;
    tickStepCount = 0;
    held = false;
}

float timerElapsed() {
    lastCount = clockCount(platform->counter());
    int64_t steps = lastCount - clockStart;
    return float(steps) * clockTick;
}

void holdFrameClock() { held = true; }

// Takes no reading: the counter of a headless run moves at every one.
void setClockRate(int64_t parts, int64_t whole) {
    if (parts * rateWhole == rateParts * whole) return;
    rateFromCount = clockCount(lastRaw);
    rateFromRaw = lastRaw;
    rateParts = parts;
    rateWhole = whole;
}

// After a hold the clock starts later by the time held, less one ordinary step. A gap no longer
// than the last step is left alone, so a hold that took no time changes no reading at all.
static float resumedReading(float now) {
    held = false;
    const int64_t gap = lastCount - clockStart - tickAt;
    if (gap <= tickStepCount) return now;
    clockStart += gap - tickStepCount;
    return float(lastCount - clockStart) * clockTick;
}

void tickFrameDelta() {
    frameSlot = uint8_t((frameSlot + 1) % frameTimeSlots);

    // Spin, never sleep: the step must not be zero, and a sleep would cost a frame.
    float now = timerElapsed();
    if (held) now = resumedReading(now);
    while (now == previousReading) now = timerElapsed();
    tickStepCount = lastCount - clockStart - tickAt;
    tickAt = lastCount - clockStart;

    float step = now - previousReading;
    if (step > longestStep) step = longestStep;
    frameTimes[frameSlot] = step;
    previousReading = now;

    frameTimeAverage = 0;
    for (float time : frameTimes) frameTimeAverage += time;
    frameTimeAverage = frameTimeAverage * slotShare;
    frameDelta = frameTimeAverage;
}
