// sounds.cpp -- the queue the rules report their sounds into
#include "game/sounds.h"

SoundQueue reportedSounds;
