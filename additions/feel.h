// feel.h -- every hit felt: the craft flashes, the controller shakes, low health is heard
#pragma once

#include "additions/additions.h"

// After each step of play: healthBefore is the craft's health before the step. A hit flashes and
// reports a rumble (takeRumble); the flash counts down, and the low-health warning is reported
// while health is under a quarter.
void feelStep(float healthBefore, float dt);

// 0 to 1: how strongly the craft shows its last hit now; 0 when there is nothing to show.
float craftFlash();

void forgetFeel();  // a new scene: no flash, and the warning starts afresh
