// textures.h -- the ten pictures of the game, read from Data/ and kept as OpenGL texture names
#pragma once

#include "assets/tga.h"

// The pictures and their order are listed once, in assets/pictures.def.
constexpr int textureSlots = 0
#define PICTURE(...) +1
#include "assets/pictures.def"
#undef PICTURE
    ;

// After a successful loadTextures only each slot's textureName is meaningful (pixels is nullptr
// but for the slots still waiting for finishTextures).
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

// Which textures loadTextures fills with their pixels at once.
enum class TextureUpload : uint8_t {
    All,        // all ten
    MenuFirst,  // the menu's picture and its buttons; the other eight wait for finishTextures
};

// Reads all ten pictures, then makes a texture of each. Needs a current OpenGL context. On the
// first picture that cannot be read it returns false (the reader has shown why), creating no
// texture and keeping no pixel memory. A later call in the same context first deletes the
// textures of the last successful one. With MenuFirst every slot has its texture name and
// filters at once, but only the menu's two have their pixels: the others keep theirs until
// finishTextures uploads them, which must come before any of them is drawn.
bool loadTextures(TextureUpload upload = TextureUpload::All);
// Uploads the pictures loadTextures left waiting, and releases their pixels; nothing when none
// wait. Needs the context they were loaded in.
void finishTextures();

// Uploads a picture the reader filled as a linear-filtered texture into image.textureName, and
// releases its pixels. Needs a current context.
void makeTexture(TextureImage& image);
