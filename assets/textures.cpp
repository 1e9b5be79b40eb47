// textures.cpp -- reads the ten Data/ pictures and uploads each as a linear-filtered 2-D texture
#include "assets/textures.h"

#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/memory.h"

struct PictureFile {
    TextureImage TextureSet::* slot;
    const char* name;  // in the picture folder
    int read;          // its place in the read order
};

// Slot order, which is the order of the fields.
static constexpr PictureFile pictures[textureSlots] = {
#define PICTURE(field, file, read, ...) {&TextureSet::field, file, read},
#include "assets/pictures.def"
#undef PICTURE
};

// The slot read at each place. The read order differs from the slot order; which file's failure
// the user sees depends on it.
static constexpr std::array<int, textureSlots> readOrder = [] {
    std::array<int, textureSlots> slots{};
    slots.fill(-1);
    for (int slot = 0; slot < textureSlots; slot++) slots[size_t(pictures[slot].read)] = slot;
    return slots;
}();
static_assert(
    [] {
        for (int slot : readOrder)
            if (slot < 0) return false;
        return true;
    }(),
    "every picture has a place of its own in the read order");

constexpr GLint rowsBackToBack = 1;  // unpack alignment: a 24-bit row has no padding

TextureSet textures;
const char* pictureFolder = "Data";

// The slots loadTextures left without their pixels, uploaded by finishTextures.
static bool waiting[textureSlots] = {};

// The menu's first frame draws these two alone.
static bool neededByMenu(int slot) {
    const TextureImage* image = &textures.slot(slot);
    return image == &textures.menuTexture || image == &textures.buttonsTexture;
}

TextureImage& TextureSet::slot(int index) { return this->*pictures[index].slot; }

// A new texture with the game's filters, bound; its pixels come after.
static void nameTexture(TextureImage& image) {
    glGenTextures(1, &image.textureName);
    glBindTexture(GL_TEXTURE_2D, image.textureName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

// The pixels into the bound texture, then released.
static void uploadPixels(TextureImage& image) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, rowsBackToBack);
    // The formats by name: OpenGL 1.1 takes 3 and 4 for them too, but WebGL takes only names.
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(image.format), GLsizei(image.width), GLsizei(image.height), 0, image.format,
                 GL_UNSIGNED_BYTE, image.pixels);
    std::free(image.pixels);
    image.pixels = nullptr;
}

void makeTexture(TextureImage& image) {
    nameTexture(image);
    uploadPixels(image);
}

void finishTextures() {
    bool uploaded = false;
    for (int index = 0; index < textureSlots; index++) {
        if (!waiting[index]) continue;
        TextureImage& image = textures.slot(index);
        glBindTexture(GL_TEXTURE_2D, image.textureName);
        uploadPixels(image);
        waiting[index] = false;
        uploaded = true;
    }
    if (uploaded) releaseFreedMemory();  // the pixels' pages, between the driver's copies of them
}

bool loadTextures(TextureUpload upload) {
    finishTextures();  // a set still waiting is whole before it is replaced
    for (int read = 0; read < textureSlots; read++) {
        char path[PATH_MAX];
        const PictureFile& picture = pictures[readOrder[size_t(read)]];
        const int length = std::snprintf(path, sizeof path, "%s/%s", pictureFolder, picture.name);
        if (length < 0 || length >= int(sizeof path)) path[0] = '\0';  // too long to name a file: cannot be opened
        if (readTgaFile(textures.*picture.slot, path)) continue;
        for (int earlier = 0; earlier < read; earlier++) {
            TextureImage& image = textures.slot(readOrder[size_t(earlier)]);
            std::free(image.pixels);
            image.pixels = nullptr;
        }
        return false;
    }

    // A load in the same context replaces the textures of the last one instead of piling them up.
    // Every window has a context of its own, so after the full-screen toggle the old names name
    // nothing yet: loading comes before any other texture is made. Zero names are ignored.
    for (int index = 0; index < textureSlots; index++) glDeleteTextures(1, &textures.slot(index).textureName);
    for (int index = 0; index < textureSlots; index++) {
        TextureImage& image = textures.slot(index);
        if (upload == TextureUpload::All || neededByMenu(index)) {
            makeTexture(image);
        } else {
            nameTexture(image);
            waiting[index] = true;
        }
    }
    return true;
}
