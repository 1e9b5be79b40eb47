// player.h -- the craft, the player's keys and one step of the world
#pragma once

void advanceAnimation();  // every pass, in every state: the overlay frames and the virus timers
