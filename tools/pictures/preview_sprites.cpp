// preview_sprites.cpp -- draws every sprite at its in-game size over the tunnel, with the game's
// own OpenGL calls, and writes the picture as a PPM file to look at
// Usage (from the repository root): build/tools/preview_sprites out.ppm
#include <GL/gl.h>

#include <cstdio>
#include <vector>

#include "app/loop.h"
#include "assets/sprites.h"
#include "platform/headless/platform_headless.h"
#include "platform/timer.h"
#include "world/level.h"
#include "world/tunnel.h"

constexpr int windowWidth = 800;
constexpr int windowHeight = 600;
constexpr float columnStep = 150.0f;  // world units between the things drawn side by side
constexpr float rowStep = 170.0f;

static void drawThing(const Sprite& body, const Sprite* frames, float x, float y, int frame) {
    drawSpriteRotated(body, x, y, 0.0f);
    if (frames) drawSprite(frames[frame], x, y);
}

int main(int argc, char** argv) {
    const char* out = argc > 1 ? argv[1] : "sprites.ppm";
    HeadlessPlatform headless;
    if (!startGameOn(headless)) return 1;

    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-320, 320, -240, 240, 3, 500);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    currentLevel.cameraX = 1400.0f;  // level 2: a stretch of tunnel with both walls on screen
    currentLevel.cameraY = 100.0f;
    resetBoundTexture();
    drawTunnel(currentLevel);

    // Rows from the top: the craft and the orb, the five viruses, the four shots; each thing with
    // its three overlay frames side by side.
    float left = -3.0f * columnStep;
    for (int frame = 0; frame < spriteFrames; frame++) {
        float x = left + float(frame) * columnStep;
        drawThing(playerSprite, playerFrames, x, rowStep * 1.5f, frame);
        drawThing(orbSprite, orbFrames, x + 3.5f * columnStep, rowStep * 1.5f, frame);
    }
    for (int kind = 0; kind < virusSpriteKinds; kind++)
        for (int frame = 0; frame < spriteFrames; frame++)
            drawThing(virusSprites[kind], virusFrames[kind], left + float(kind) * 1.4f * columnStep,
                      rowStep * (0.5f - float(frame) * 0.9f) , frame);
    for (int kind = 0; kind < projectileSpriteKinds; kind++)
        drawSpriteRotated(projectileSprites[kind], left + float(kind) * 1.6f * columnStep, -rowStep * 2.2f, 30.0f);

    std::vector<unsigned char> pixels(size_t(windowWidth) * windowHeight * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, windowWidth, windowHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    FILE* file = std::fopen(out, "wb");
    if (!file) return 1;
    std::fprintf(file, "P6\n%d %d\n255\n", windowWidth, windowHeight);
    for (int y = windowHeight - 1; y >= 0; y--) std::fwrite(&pixels[size_t(y) * windowWidth * 3], 1, windowWidth * 3, file);
    std::fclose(file);
    return 0;
}
