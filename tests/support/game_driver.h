// game_driver.h -- the real game loop run headless, pass by pass, and the pictures to check it by
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "additions/extras.h"
#include "platform/headless/platform_headless.h"
#include "support/gl_context.h"

constexpr float driverFrameSeconds = 1.0f / 60.0f;  // what every frame takes unless start() is told otherwise

// The game exactly as designed, and with every addition on and nothing taught yet.
inline constexpr Extras classicGame = [] {
    Extras classic;
    classic.classic = true;
    return classic;
}();
inline constexpr Extras everyAddition = {};
// The sound's tests listen to the effects alone.
inline constexpr Extras effectsOnly = [] {
    Extras effects;
    effects.music = false;
    return effects;
}();

// The game is one set of globals, so there is one driver at a time; a test's fixture holds it.
// Nothing here allocates once the game runs: the allocation test drives the loop with it.
class GameDriver {
public:
    // Ends whatever an earlier test left running and starts the program afresh: the globals as a
    // new process has them (the random generator at its start included), the start question
    // answered No, the first 800 x 600 window, then a few Menu frames so that frameDelta is one
    // whole frame step: every frame takes exactly frameSeconds. With sound, the audio is opened
    // first, as the game opens it (see soundIntoFile). False if the scene could not be
    // initialised (Data/ missing?).
    // The additions are as `additions` says: the game as designed unless a test asks for more.
    bool start(float frameSeconds = driverFrameSeconds, bool withSound = false,
               const Extras& additions = classicGame);
    bool running() const;
    HeadlessPlatform& headless();

    void press(int key);     // queues the key's down event
    void release(int key);   // queues its up event
    bool pass();             // one pass of the loop; false once the loop has ended
    void settle();           // passes until every queued event has been handled
    // Settles, then runs up to count frame passes; returns how many ran and left the loop going
    // (a pass in which the loop ends is not counted).
    int frames(int count);
    void tap(int key);       // the key down for exactly one frame, then up again
    int exitCode() const;

    // From the Menu into Playing with "P"; no Playing frame has run yet.
    void play();
    // Every orb Spent, every virus Dead and every shot slot Free, so that a test places only what
    // it needs into the level's storage. virusesLeft is left as it is.
    void clearStage();

    // The back buffer as the last frame left it: RGBA, row 0 at the bottom, viewport-sized.
    int viewWidth() const;
    int viewHeight() const;
    std::vector<uint8_t> readPicture() const;
    bool savePicture(const char* path) const;  // binary PPM, for looking at a frame by hand

    // One frame pass, counting the primitives the game submits to OpenGL (before any clipping).
    // Needs GL_ARB_pipeline_statistics_query; see canCountPrimitives.
    uint32_t framePrimitives();
    bool canCountPrimitives() const;
};

// SDL's disk driver as the sound card, for a start with sound: the real mix is written to file
// (/dev/null where only the mixing matters) at about the pace a card would take it.
void soundIntoFile(const std::string& file);

// A colour with components 0 to 255, as floats so that filtering and blending can be followed.
struct Colour {
    float r, g, b, a;
};

// A picture decoded by the game's own reader, sampled as the game's textures are: linear filter,
// repeating at the edges, t = 0 at the first row stored in the file.
class Picture {
public:
    bool load(const char* path);
    Colour sample(float s, float t) const;
    int width() const { return width_; }
    int height() const { return height_; }

private:
    Colour texel(int column, int row) const;
    int width_ = 0;
    int height_ = 0;
    int channels_ = 0;
    std::vector<uint8_t> pixels_;
};

// What blending with (source alpha, one minus source alpha) leaves when src, drawn with an extra
// alpha factor (the current colour's), lands on dst.
Colour blendOver(const Colour& src, float alpha, const Colour& dst);
constexpr Colour black = {0, 0, 0, 0};

// One pixel of a picture from readPicture.
Colour pixelOf(const std::vector<uint8_t>& picture, int width, int x, int y);
// Largest difference of the red, green and blue components.
float colourDistance(const Colour& a, const Colour& b);
