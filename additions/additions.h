// additions.h -- the additions' floor as the loop meets it: the moments of a pass it is called at
//
// The game's design (flow/, game/) knows nothing of what is added beside it: pause, lessons, the
// hit flash and rumble, the low-health warning, the HUD's numbers, the words over the screens,
// the options screen, trying again, the tunes, clicks and taps on the screens' keys and the touch
// controls. The loop calls this floor at the moments below, in this order, and hands on what it
// reports (sounds through the rules' own queue, the rumble, the tune, the sound switch) to the
// platform and the pointer's keys to the key table's holders: nothing here talks to the platform.
// In classic none of them adds a thing.
#pragma once

#include "platform/platform.h"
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

// The window lost the keyboard: play pauses, if the player wants that, and fingers let go.
void additionsFocusLost();

// A finger or the mouse (PointerDown, PointerMove, PointerUp) on a client area of that size: a
// screen's key tapped, a touch control held. A key or a controller pressed: what the pointer
// showed goes.
void additionsPointer(const PlatformEvent& event, int clientWidth, int clientHeight);
void additionsKeyOrPad();

// What the loop hands to the platform.
struct Rumble {
    float strength;  // 0 to 1
    int milliseconds;
};
bool takeRumble(Rumble& rumble);  // a rumble reported since the last call
SoundClip tuneToPlay();           // the tune for this state; empty: none (music off, or not made yet)
// What the pointer did to the keys, for the host to hold and let go as it does a controller's
// buttons: a press (a tap is a press and at once its release) or a release, in order.
struct PointerKey {
    int key;
    bool down;
};
bool takePointerKey(PointerKey& change);  // the next one; false when there is none
