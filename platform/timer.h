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

// The clock's state, exposed for tests that drive the timer step by step.
constexpr int frameTimeSlots = 5;
extern float frameTimes[frameTimeSlots];
extern uint8_t frameSlot;
extern float frameTimeAverage;
extern float previousReading;
