// feel.h -- every hit felt: the craft flashes, the controller shakes, low health is heard and seen, an empty throw is heard
#pragma once

#include "additions/additions.h"

// After each step of play: healthBefore is the craft's health before the step. A hit flashes and
// reports a rumble (takeRumble); the flash counts down, and the low-health warning is reported
// while health is under a quarter.
void feelStep(float healthBefore, float dt);

// Before each step of play: Space pressed afresh with no orb at the head of the chain, which the
// rules let pass in silence, is a short dull knock, and the HUD's chain count flickers.
void feelBeforeRules();

// 0 to 1: how strongly the craft shows its last hit now; 0 when there is nothing to show.
float craftFlash();
// While the chain count flickers after a Space that found no orb: whether it shows in this frame.
bool chainFlickering(bool& shows);
// While health is under a quarter: true, and how strongly it pulses now, 1 as the warning sounds.
bool lowHealthPulse(float& strength);

void forgetFeel();  // a new scene: no flash, and the warning starts afresh
