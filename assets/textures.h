// textures.h -- the ten pictures of the game, read from Data/ and kept as OpenGL texture names
#pragma once

#include "assets/tga.h"

// The pictures and their order are listed once, in assets/pictures.def.
constexpr int textureSlots = 0
#define PICTURE(...) +1
#include "assets/pictures.def"
#undef PICTURE
    ;

// After a successful loadTextures only each slot's textureName is meaningful (pixels is nullptr).
struct TextureSet {
#define PICTURE(field, ...) TextureImage field;
#include "assets/pictures.def"
#undef PICTURE

    TextureImage& slot(int index);  // 0 to 9, in the order of the fields
};

extern TextureSet textures;  // lives for the whole run; refilled at every scene initialisation
// The folder the ten pictures are read from: "Data" in the working directory unless main() names
// another before the first window. Lives for the whole run.
extern const char* pictureFolder;

// Reads all ten pictures, then makes a texture of each. Needs a current OpenGL context. On the
// first picture that cannot be read it returns false (the reader has shown why), creating no
// texture and keeping no pixel memory. A later call in the same context first deletes the
// textures of the last successful one.
bool loadTextures();

// Uploads a picture the reader filled as a linear-filtered texture into image.textureName, and
// releases its pixels. Needs a current context.
void makeTexture(TextureImage& image);
