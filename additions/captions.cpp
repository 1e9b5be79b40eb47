// captions.cpp -- the additions' picture of words and digits, and drawing from it
#include "additions/captions.h"

#include <GL/gl.h>

#include <climits>
#include <cstdio>

#include "assets/textures.h"
#include "assets/tga.h"
#include "flow/frame.h"

constexpr const char* captionsFile = "extras.tga";

static GLuint captionsTexture = 0;  // 0: no picture, nothing is drawn
static bool missingSaid = false;    // a missing picture is said once a run, not at every window

void loadCaptions() {
    captionsTexture = 0;  // a new window's context: the old name names nothing
    char path[PATH_MAX];
    const int length = std::snprintf(path, sizeof path, "%s/%s", pictureFolder, captionsFile);
    if (length < 0 || length >= int(sizeof path)) return;

    // Missing, the game plays without the words; present but spoiled, the reader says why in its box.
    if (FILE* file = std::fopen(path, "rb")) {
        std::fclose(file);
    } else {
        if (!missingSaid) std::fprintf(stderr, "tarvenna: %s is missing; the hints and the HUD's numbers are left out\n", path);
        missingSaid = true;
        return;
    }
    TextureImage image;
    if (!readTgaFile(image, path)) return;

    makeTexture(image);
    captionsTexture = image.textureName;
}

bool captionsLoaded() { return captionsTexture != 0; }

// Each caption is a draw of its own. Mesa joins quads drawn one after another into one draw, and
// with a colour set between them (as every caption sets its own) it makes the colour part of each
// vertex: a kind of draw nothing else makes, which llvmpipe would compile, with thousands of
// allocations and a stall, the first time a screen shows it. A change of texture ends a draw.
static void endDraw() { glBindTexture(GL_TEXTURE_2D, 0); }

// One rectangle of the picture, scaled by scale from its natural size, its bottom left at (x, y).
static void drawRect(const AtlasRect& rect, float x, float y, float scale) {
    glBegin(GL_QUADS);
    glTexCoord2f(rect.s0, rect.t0);
    glVertex2f(x, y);
    glTexCoord2f(rect.s1, rect.t0);
    glVertex2f(x + rect.width * scale, y);
    glTexCoord2f(rect.s1, rect.t1);
    glVertex2f(x + rect.width * scale, y + rect.height * scale);
    glTexCoord2f(rect.s0, rect.t1);
    glVertex2f(x, y + rect.height * scale);
    glEnd();
}

void drawCaption(Caption caption, float centreX, float bottom, float height, float opacity) {
    Tint tint;
    tint.alpha = opacity;
    drawCaption(caption, centreX, bottom, height, tint);
}

void drawCaption(Caption caption, float centreX, float bottom, float height, const Tint& tint) {
    if (!captionsLoaded()) return;
    const AtlasRect rect = captionRect(caption);
    const float scale = height / rect.height;
    glBindTexture(GL_TEXTURE_2D, captionsTexture);
    glColor4f(tint.red, tint.green, tint.blue, tint.alpha);
    drawRect(rect, centreX - rect.width * scale / 2, bottom, scale);
    endDraw();
}

float captionWidth(Caption caption, float height) {
    const AtlasRect rect = captionRect(caption);
    return rect.width * height / rect.height;
}

float captionTextWidth(const char* text, float height) { return digitStringWidth(text) * height / digitCell('0').rect.height; }

void drawCaptionText(const char* text, float right, float bottom, float height, const Tint& tint) {
    if (!captionsLoaded()) return;
    const float scale = height / digitCell('0').rect.height;
    glBindTexture(GL_TEXTURE_2D, captionsTexture);
    glColor4f(tint.red, tint.green, tint.blue, tint.alpha);
    float pen = right - digitStringWidth(text) * scale;
    for (const char* c = text; *c != '\0'; c++) {
        const DigitCell cell = digitCell(*c);
        if (cell.advance == 0.0f) continue;
        const float centre = pen + cell.advance * scale / 2;
        drawRect(cell.rect, centre - cell.rect.width * scale / 2, bottom, scale);
        pen += cell.advance * scale;
    }
    endDraw();
}

void fillFrameRect(float left, float bottom, float right, float top) {
    glBegin(GL_QUADS);
    glVertex2f(left, bottom);
    glVertex2f(right, bottom);
    glVertex2f(right, top);
    glVertex2f(left, top);
    glEnd();
}
