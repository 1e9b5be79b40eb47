// textures.cpp -- reads the ten Data/ pictures and uploads each as a linear-filtered 2-D texture
#include "assets/textures.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

// Slot order, which is the order of the fields.
static TextureImage TextureSet::* const slotFields[textureSlots] = {
    &TextureSet::virusesTexture,    &TextureSet::backgroundTexture,     &TextureSet::barTitlesTexture,
    &TextureSet::buttonsTexture,    &TextureSet::menuTexture,           &TextureSet::controlsTexture,
    &TextureSet::helpTexture,       &TextureSet::gameOverTexture,       &TextureSet::levelCompletedTexture,
    &TextureSet::gameCompletedTexture,
};

struct PictureFile {
    TextureImage TextureSet::* slot;
    const char* name;  // in the picture folder
};

// The read order differs from the slot order (controls and help before menu, gamecompleted
// before levelcompleted); which file's failure the user sees depends on it.
static const PictureFile readOrder[textureSlots] = {
    {&TextureSet::virusesTexture, "viruses.tga"},
    {&TextureSet::backgroundTexture, "background.tga"},
    {&TextureSet::barTitlesTexture, "barTitles.tga"},
    {&TextureSet::buttonsTexture, "buttons.tga"},
    {&TextureSet::controlsTexture, "controls.tga"},
    {&TextureSet::helpTexture, "help.tga"},
    {&TextureSet::menuTexture, "menu.tga"},
    {&TextureSet::gameOverTexture, "gameover.tga"},
    {&TextureSet::gameCompletedTexture, "gamecompleted.tga"},
    {&TextureSet::levelCompletedTexture, "levelcompleted.tga"},
};

constexpr GLint rowsBackToBack = 1;  // unpack alignment: a 24-bit row has no padding

TextureSet textures;
const char* pictureFolder = "Data";


TextureImage& TextureSet::slot(int index) { return this->*slotFields[index]; }

bool loadTextures() {
    for (int read = 0; read < textureSlots; read++) {
        char path[PATH_MAX];
        const int length = std::snprintf(path, sizeof path, "%s/%s", pictureFolder, readOrder[read].name);
        if (length < 0 || length >= int(sizeof path)) path[0] = '\0';  // too long to name a file: cannot be opened
        if (readTgaFile(textures.*readOrder[read].slot, path)) continue;
        for (int earlier = 0; earlier < read; earlier++) {
            TextureImage& image = textures.*readOrder[earlier].slot;
            std::free(image.pixels);
            image.pixels = nullptr;
        }
        return false;
    }

    // A load in the same context replaces the textures of the last one instead of piling them up.
    // Every window has a context of its own, so after the full-screen toggle the old names name
    // nothing yet: loading comes before any other texture is made. Zero names are ignored.
    for (int index = 0; index < textureSlots; index++) glDeleteTextures(1, &textures.slot(index).textureName);
    glPixelStorei(GL_UNPACK_ALIGNMENT, rowsBackToBack);
    for (int index = 0; index < textureSlots; index++) {
        TextureImage& image = textures.slot(index);
        glGenTextures(1, &image.textureName);
        glBindTexture(GL_TEXTURE_2D, image.textureName);
        GLint components = GLint(image.bitsPerPixel / 8);
        glTexImage2D(GL_TEXTURE_2D, 0, components, GLsizei(image.width), GLsizei(image.height), 0, image.format,
                     GL_UNSIGNED_BYTE, image.pixels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        std::free(image.pixels);
        image.pixels = nullptr;
    }
    return true;
}
