// keys.cpp -- the key table
#include "app/keys.h"

KeyTable keyDown = {};
