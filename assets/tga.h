// tga.h -- reads uncompressed (type 2) and run-length (type 10) true-colour TGA pictures
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <cstdio>

// A decoded picture. The reader fills everything but textureName; the texture set uploads the
// pixels, releases them and keeps textureName.
struct TextureImage {
    uint8_t* pixels = nullptr;  // width x height pixels, rows in file order, RGB(A); malloc'd, nullptr when none
    uint32_t bitsPerPixel = 0;  // 24 or 32
    uint32_t width = 0;         // 1 to 65535
    uint32_t height = 0;        // 1 to 65535
    GLuint textureName = 0;     // set by loadTextures; the reader never touches it
    GLenum format = 0;          // GL_RGB for 24 bits, GL_RGBA for 32
};

// One picture at a time: the reader keeps one read block of its own, for the game's one thread.

// Opens path (relative to the working directory) and reads it into image. On failure shows one
// message box, releases whatever it allocated (pixels is then nullptr) and returns false.
bool readTgaFile(TextureImage& image, const char* path);

// The same on a stream already open at its first byte; the reader closes it on every path.
// readTgaFile ends here; the fuzz target feeds it memory streams.
bool readTgaStream(TextureImage& image, FILE* file);

// The two body readers, called with the file just past its 12-byte header. Each closes the
// file before it returns.
bool readTgaPlainBody(TextureImage& image, FILE* file);
bool readTgaRunLengthBody(TextureImage& image, FILE* file);
