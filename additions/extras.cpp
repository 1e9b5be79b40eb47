// extras.cpp -- the switches of the additions
#include "additions/extras.h"

Extras extras;
