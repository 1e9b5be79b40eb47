// timer.h -- the frame clock: one smoothed, capped time step per drawn frame
#pragma once

#include <cstdint>

extern float frameDelta;  // seconds of the current frame: mean of the last five steps, each capped

void timerStart();        // (re)starts the clock; scene initialisation calls it for every window
float timerElapsed();     // seconds since the last timerStart
void tickFrameDelta();    // one reading per drawn frame; spins until the clock moves
// For paused play, in place of tickFrameDelta: nothing is read, and at the next tick the time
// between counts as one ordinary step, as long as the last one before.
void holdFrameClock();
// The clock runs at parts / whole of the counter's pace from the last reading on, so that a
// slower game is the same game on a slower clock: every step, the cap on a stall included, is
// taken from the slowed readings. 1 / 1, the start, is the counter itself.
void setClockRate(int64_t parts, int64_t whole);

// The clock's state, exposed for tests that drive the timer step by step.
constexpr int frameTimeSlots = 5;
extern float frameTimes[frameTimeSlots];
extern uint8_t frameSlot;
extern float frameTimeAverage;
extern float previousReading;
