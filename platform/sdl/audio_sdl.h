// audio_sdl.h -- the SDL side of the sound beyond the platform's calls, for the test driver
//
// startSound (audio_sdl.cpp) asks for the device, which a thread of its own opens from the first
// frame pass on, as a sound server may take its time to answer or never answer at all; the game
// plays silent until the device is there and leaves it open until the program ends. The mix position relates what the device played to the
// game's passes: a pass's sounds start at the frame soundPassFrame gives, counted from the
// device's first buffer.
#pragma once

#include <cstdint>

constexpr int soundBufferFrames = 512;  // what the device takes at a time: 12 ms, under one frame of play
constexpr const char* soundOpenerName = "SoundOpener";  // the opening thread, as /proc lists it

// Waits for an opening under way to end (tests only: the game never waits on it), at most long
// enough to tell a slow start from a stuck one, and says whether a device plays.
bool soundOpen();
bool soundOpening();         // asked for and not yet over: maybe inside SDL for good
// Closes the device and SDL's audio; startSound opens them afresh. An opening under way is left
// to itself: it may never come back from SDL, and SDL's audio cannot go from under it.
void stopSound();
int64_t soundFramesMixed();  // frames the device has taken since it opened; final once it is closed
int64_t soundPassFrame();    // where in those the last pass's sounds start
