// audio_sdl.h -- the SDL side of the sound beyond the platform's three calls, for the test driver
//
// startSound (audio_sdl.cpp) opens the device; the game leaves it open until the program ends.
// The mix position relates what the device played to the game's passes: a pass's sounds start
// at the frame soundPassFrame gives, counted from the device's first buffer.
#pragma once

#include <cstdint>

constexpr int soundBufferFrames = 512;  // what the device takes at a time: 12 ms, under one frame of play

bool soundOpen();            // startSound found a device, and it plays
void stopSound();            // closes the device and SDL's audio; startSound opens them afresh
int64_t soundFramesMixed();  // frames the device has taken since it opened; final once it is closed
int64_t soundPassFrame();    // where in those the last pass's sounds start
