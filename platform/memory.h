// memory.h -- the C heap's freed pages handed back to the system
#pragma once

// Start-up frees big buffers (a picture's pixels once OpenGL has its own copy) between blocks
// that stay, and the C heap keeps those pages for allocations that never come. This gives them
// back; it does nothing where the C library has no such call. Not for a frame of play: it walks
// the whole heap.
void releaseFreedMemory();
