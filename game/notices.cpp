// notices.cpp -- what play tells the additions
#include "game/notices.h"

Hurt lastHurt = Hurt::Nothing;
