// stb_peer.cpp -- compiled here with our own flags, so the race is between the two readers only
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb_image.h>

#include "bench/stb_peer.h"

uint8_t* stbLoad(const char* path, int* width, int* height, int* channels) {
    return stbi_load(path, width, height, channels, 0);
}

void stbFree(uint8_t* pixels) { stbi_image_free(pixels); }
