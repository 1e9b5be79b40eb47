// keys.cpp -- the key table
#include "platform/keys.h"

KeyTable keyDown = {};
