// gl_context.cpp -- opens the tests' headless OpenGL context through the SDL platform layer
#include "support/gl_context.h"

#include <GL/gl.h>
#include <cstdio>
#include <cstdlib>

#include "app/platform_sdl.h"

static SdlPlatform* testPlatform = nullptr;

bool openTestGlContext() {
    static bool opened = false;
    if (opened) return true;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    testPlatform = new SdlPlatform();
    PixelFormatRequest request;
    request.colourBits = 32;
    if (!testPlatform->registerWindowClass()) return false;
    if (!testPlatform->createWindow("tests", testViewWidth, testViewHeight, false)) return false;
    if (!testPlatform->getDeviceContext() || !testPlatform->choosePixelFormat(request) ||
        !testPlatform->setPixelFormat() || !testPlatform->createContext() ||
        !testPlatform->makeContextCurrent())
        return false;
    glViewport(0, 0, testViewWidth, testViewHeight);
    opened = true;
    return true;
}

std::vector<uint8_t> readTestPixels() {
    std::vector<uint8_t> pixels(size_t(testViewWidth) * testViewHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, testViewWidth, testViewHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

Rgba testPixelAt(int x, int y) {
    uint8_t p[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

bool saveTestPicture(const char* path) {
    std::vector<uint8_t> pixels = readTestPixels();
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    std::fprintf(file, "P6\n%d %d\n255\n", testViewWidth, testViewHeight);
    for (int y = testViewHeight - 1; y >= 0; y--)
        for (int x = 0; x < testViewWidth; x++) std::fwrite(&pixels[(size_t(y) * testViewWidth + x) * 4], 1, 3, file);
    std::fclose(file);
    return true;
}
