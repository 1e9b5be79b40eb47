// stb_peer.h -- stb_image's TGA loader, the peer the decoding benchmark races our reader against
#pragma once

#include <cstdint>

// Pixels as stb returns them (rows top-down), or nullptr; free with stbFree.
uint8_t* stbLoad(const char* path, int* width, int* height, int* channels);
void stbFree(uint8_t* pixels);
