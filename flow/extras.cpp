// extras.cpp -- the switches of the additions
#include "flow/extras.h"

Extras extras;
