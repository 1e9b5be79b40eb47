// memory.cpp -- the C heap's freed pages handed back to the system, where the C library can
#include "platform/memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void releaseFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
