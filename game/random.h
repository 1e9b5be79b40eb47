// random.h -- the game's one pseudo-random generator: starts at 1 and is never reseeded
#pragma once

#include <cstdint>

int gameRandom();             // one draw, 0 to 32767
int gameRandomBelow(int n);   // one draw taken as (value >> 8) mod n, the way every caller uses it

// The generator's state, for tests that need known draws; the game never touches it.
uint32_t gameRandomState();
void setGameRandomState(uint32_t state);
