// platform.cpp -- the installed platform
#include "platform/platform.h"

Platform* platform = nullptr;
