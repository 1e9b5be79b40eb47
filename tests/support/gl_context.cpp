// gl_context.cpp -- opens the tests' headless OpenGL context through the SDL platform layer
#include "support/gl_context.h"

#include <GL/gl.h>
#include <cstdio>
#include <cstdlib>

#include "platform/sdl/platform_sdl.h"

// Opens an OpenGL context for the test process through the SDL platform layer and reads
// back-buffer pixels for the tests to compare or save. The readers work on whatever context is
// current, so one must have been made current before they are called. readTestPixels fetches a
// rectangle from the bottom left; saveTestPicture takes that same buffer, writes its rows in
// reverse and leaves out alpha.
constexpr int rgbaBytes = 4;

static SdlPlatform* testPlatform = nullptr;

bool openTestGlContext() {
    static bool opened = false;
    if (opened) return true;
#ifndef _WIN32  // Windows' SDL has no offscreen OpenGL: a window on the test's own display
    // The last argument, 0, keeps a video driver already named in the environment, so a run can
    // still choose another one.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
#endif
    testPlatform = new SdlPlatform();
    PixelFormatRequest request;
    request.colourBits = 32;
    if (!testPlatform->registerWindowClass()) return false;
    if (!testPlatform->createWindow("tests", testViewWidth, testViewHeight, false, request)) return false;
    if (!testPlatform->getDeviceContext() || !testPlatform->choosePixelFormat(request) ||
        !testPlatform->setPixelFormat() || !testPlatform->createContext() ||
        !testPlatform->makeContextCurrent())
        return false;
    glViewport(0, 0, testViewWidth, testViewHeight);
    // Set only once every step has worked, so a failed attempt is not reported to a later caller
    // as an open context.
    opened = true;
    return true;
}

std::vector<uint8_t> readTestPixels(int width, int height) {
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * rgbaBytes);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

Rgba testPixelAt(int x, int y) {
    uint8_t p[rgbaBytes] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

bool saveTestPicture(const char* path, int width, int height) {
    std::vector<uint8_t> pixels = readTestPixels(width, height);
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
    for (int y = height - 1; y >= 0; y--)  // PPM rows run from the top
        for (int x = 0; x < width; x++) std::fwrite(&pixels[(size_t(y) * width + x) * rgbaBytes], 1, 3, file);
    std::fclose(file);
    return true;
}
