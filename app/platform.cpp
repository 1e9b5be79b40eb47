// platform.cpp -- the installed platform
#include "app/platform.h"

Platform* platform = nullptr;
