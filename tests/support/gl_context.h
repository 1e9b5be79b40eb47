// gl_context.h -- a real OpenGL context for tests, headless through SDL's offscreen driver
#pragma once

#include <cstdint>
#include <vector>

constexpr int testViewWidth = 640;
constexpr int testViewHeight = 480;

// Makes a current compatibility-profile context with a 640 x 480 double-buffered drawable
// (depth 16) and a viewport over all of it. Opened once per test process; later calls reuse it.
// Returns false (and the test should fail) when no context can be had.
bool openTestGlContext();

// Reads the back buffer's pixels as RGBA, row 0 at the bottom, as OpenGL stores them: the
// width x height rectangle at the bottom left (the whole test drawable unless told otherwise).
std::vector<uint8_t> readTestPixels(int width = testViewWidth, int height = testViewHeight);
// One pixel of the back buffer, x from the left and y from the bottom.
struct Rgba { uint8_t r, g, b, a; };
Rgba testPixelAt(int x, int y);

// Writes that rectangle of the back buffer to a binary PPM file (for looking at a picture by hand).
bool saveTestPicture(const char* path, int width = testViewWidth, int height = testViewHeight);
