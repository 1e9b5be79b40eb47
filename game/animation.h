// animation.h -- the overlay frames every body shows in turn, and the viruses' clocks
#pragma once

#include <cstdint>

extern float animTimer;  // seconds left until the overlay frames step on
extern int32_t animFrame;

// Every pass, in every state: the overlay frames, and the timers of the viruses awake.
void advanceAnimation(float dt);

// Which of the three overlay frames the orb or virus with index i shows (0 for the craft).
int overlayFrame(int i);
