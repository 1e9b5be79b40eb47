// player.cpp -- the craft and the world step: for now only the animation tick's place in the loop
#include "game/player.h"

void advanceAnimation() {}
