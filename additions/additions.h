// additions.h -- the additions' floor as the loop meets it: the moments of a pass it is called at
//
// The game's design (flow/, game/) knows nothing of what is added beside it: pause, lessons, the
// hit flash and rumble, the low-health warning, the HUD's numbers, the words over the screens, the
// options screen, trying again and the tunes. The loop calls this floor at the moments below, in this order, and hands on what it
// reports (sounds through the rules' own queue, the rumble, the tune, the sound switch) to the
// platform: nothing here talks to the platform. In classic none of them adds a thing.
#pragma once

#include "platform/sound_clip.h"

// After every window with its scene is made: the additions start afresh.
void additionsForNewWindow();

// A frame pass, in order.
bool playHeldStill();           // paused play, or the options screen up: the design draws still, its rules and keys rest
void drawAdditions();           // over the design's finished picture
void afterPresent();            // the frame is shown: the sounds are made a piece at a time
void beforeRules();             // not while play is held still
bool tryAgainAsked();           // then, in place of the state keys: R on Game Over asks for M and then P at once
void afterRules(float dt);      // the rules' step of dt is done; its sounds are still queued
void afterFramePass(bool wasPlaying);  // every frame pass, held still or not: the pause and switch keys

// The window lost the keyboard: play pauses, if the player wants that.
void additionsFocusLost();

// What the loop hands to the platform.
struct Rumble {
    float strength;  // 0 to 1
    int milliseconds;
};
bool takeRumble(Rumble& rumble);  // a rumble reported since the last call
SoundClip tuneToPlay();           // the tune for this state; empty: none (music off, or not made yet)
