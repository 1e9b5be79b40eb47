// textures.h -- the ten pictures of the game, read from Data/ and kept as OpenGL texture names
#pragma once

#include "assets/tga.h"

constexpr int textureSlots = 10;

// After a successful loadTextures only each slot's textureName is meaningful (pixels is nullptr).
struct TextureSet {
    TextureImage virusesTexture;         // the sprite sheet: every sprite
    TextureImage backgroundTexture;      // the tunnel walls
    TextureImage barTitlesTexture;       // the titles of the HUD bars
    TextureImage buttonsTexture;         // the buttons of the Menu, Help and Controls screens
    TextureImage menuTexture;            // the screens' pictures, one each
    TextureImage controlsTexture;
    TextureImage helpTexture;
    TextureImage gameOverTexture;
    TextureImage levelCompletedTexture;
    TextureImage gameCompletedTexture;

    TextureImage& slot(int index);       // 0 to 9, in the order above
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
