// extras.h -- moved to additions/extras.h; kept until its last callers move
#pragma once
#include "additions/extras.h"
