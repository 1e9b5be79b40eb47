// game_driver.cpp -- starts the game headless, runs its passes and reads its pictures back
#define GL_GLEXT_PROTOTYPES 1  // the pipeline statistics query of OpenGL 4.6
#include "support/game_driver.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "additions/touch.h"
#include "app/loop.h"
#include "app/pad.h"
#include "app/window.h"
#include "assets/sound_effects.h"
#include "assets/tga.h"
#include "flow/states.h"
#include "game/animation.h"
#include "game/notices.h"
#include "game/orb.h"
#include "game/player.h"
#include "game/projectile.h"
#include "game/random.h"
#include "game/sounds.h"
#include "game/virus.h"
#include "platform/sdl/audio_sdl.h"
#include "platform/timer.h"
#include "world/level.h"

constexpr uint32_t startRandomState = 1;  // the generator's state when the program starts
constexpr float startAnimTimer = 0.6f;    // one animation step, as at program start
constexpr float startFrameTime = 0.0001f; // what the frame clock's slots hold at program start
constexpr int clockSettleFrames = 5;      // the frame timer averages this many steps
constexpr int rgbaBytes = 4;

static std::optional<HeadlessPlatform> headlessPlatform;
static bool gameRunning = false;

// A window still open when the test process ends is released like the game releases it.
static struct WindowCloser {
    ~WindowCloser() {
        if (gameRunning) destroyWindow();
        gameRunning = false;
    }
} windowCloser;

// Every window loads the OpenGL driver and its last release unloads it again. The leak checker
// can then no longer name the driver's own leaks, which tests/lsan.supp lists by library, so the
// libraries loaded with the first window stay loaded for the rest of the test process.
static int keepLoaded(dl_phdr_info* info, size_t, void*) {
    if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

bool GameDriver::start(float frameSeconds, bool withSound, const Extras& additions) {
    if (gameRunning) destroyWindow();
    gameRunning = false;
    stopSound();
    headlessPlatform.emplace(frameSeconds);

    std::fill(std::begin(keyDown), std::end(keyDown), 0);
    forgetPadHolds();
    forgetPointers();
    windowActive = true;
    fullScreenMode = true;
    pixelFormatRequest.colourBits = 0;
    levelIndex = 0;
    player = Player{};
    animTimer = startAnimTimer;
    animFrame = 0;
    setGameRandomState(startRandomState);
    gameState = GameState::Menu;
    reportedSounds.clear();
    extras = additions;
    lastHurt = Hurt::Nothing;
    // The frame clock's five steps as at program start: summed from another slot, the same steps
    // give another last bit.
    for (float& time : frameTimes) time = startFrameTime;
    frameSlot = 0;
    frameTimeAverage = startFrameTime;

    makeSoundEffects();  // as runGame does at start
    if (withSound) headlessPlatform->startSound();
    if (!startGameOn(*headlessPlatform)) return false;
    gameRunning = true;
    dl_iterate_phdr(keepLoaded, nullptr);
    frames(clockSettleFrames);
    animTimer = startAnimTimer;
    animFrame = 0;
    return gameRunning;
}

bool GameDriver::running() const { return gameRunning; }

HeadlessPlatform& GameDriver::headless() { return *headlessPlatform; }

void GameDriver::press(int key) { headlessPlatform->press(key); }

void GameDriver::release(int key) { headlessPlatform->release(key); }

bool GameDriver::pass() {
    if (!gameRunning) return false;
    if (!runPass()) gameRunning = false;
    return gameRunning;
}

void GameDriver::settle() {
    while (gameRunning && headlessPlatform->hasQueuedEvents()) pass();
}

int GameDriver::frames(int count) {
    int run = 0;
    while (run < count && gameRunning) {
        settle();
        if (!pass()) break;  // the loop ended in this pass: it is not counted
        run++;
    }
    return run;
}

void GameDriver::tap(int key) {
    press(key);
    frames(1);
    release(key);
    settle();
}

int GameDriver::exitCode() const { return loopExitCode(); }

void GameDriver::play() { tap(keyP); }

void GameDriver::clearStage() {
    for (int i = 0; i < currentLevel.orbCount; i++) currentLevel.orbAt(i).state = OrbState::Spent;
    for (int i = 0; i < currentLevel.virusCount; i++) currentLevel.virusAt(i).phase = VirusPhase::Dead;
    for (int i = 0; i < projectileSlots; i++) projectileAt(i).phase = ProjectilePhase::Free;
}

static void viewport(GLint view[4]) { glGetIntegerv(GL_VIEWPORT, view); }

int GameDriver::viewWidth() const {
    GLint view[4];
    viewport(view);
    return view[2];
}

int GameDriver::viewHeight() const {
    GLint view[4];
    viewport(view);
    return view[3];
}

std::vector<uint8_t> GameDriver::readPicture() const { return readTestPixels(viewWidth(), viewHeight()); }

bool GameDriver::savePicture(const char* path) const { return saveTestPicture(path, viewWidth(), viewHeight()); }

bool GameDriver::canCountPrimitives() const {
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return extensions && std::strstr(extensions, "GL_ARB_pipeline_statistics_query");
}

uint32_t GameDriver::framePrimitives() {
    settle();
    GLuint query = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_PRIMITIVES_SUBMITTED_ARB, query);
    pass();
    glEndQuery(GL_PRIMITIVES_SUBMITTED_ARB);
    GLuint submitted = 0;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &submitted);
    glDeleteQueries(1, &query);
    return submitted;
}

// ---- sound ----

void soundIntoFile(const std::string& file) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
}

// ---- pictures ----

bool Picture::load(const char* path) {
    TextureImage image;
    if (!readTgaFile(image, path)) return false;
    width_ = int(image.width);
    height_ = int(image.height);
    channels_ = int(image.bitsPerPixel / 8);
    pixels_.assign(image.pixels, image.pixels + size_t(width_) * size_t(height_) * size_t(channels_));
    std::free(image.pixels);
    return true;
}

Colour Picture::texel(int column, int row) const {
    column = ((column % width_) + width_) % width_;
    row = ((row % height_) + height_) % height_;
    const uint8_t* p = &pixels_[(size_t(row) * width_ + column) * channels_];
    const float opaque = 255.0f;
    return {float(p[0]), float(p[1]), float(p[2]), channels_ == rgbaBytes ? float(p[3]) : opaque};
}

// Texel centres lie at half-integers, as OpenGL's linear filter takes them.
Colour Picture::sample(float s, float t) const {
    const float u = s * float(width_) - 0.5f;
    const float v = t * float(height_) - 0.5f;
    const int column = int(std::floor(u));
    const int row = int(std::floor(v));
    const float fu = u - float(column);
    const float fv = v - float(row);
    const Colour c00 = texel(column, row), c10 = texel(column + 1, row);
    const Colour c01 = texel(column, row + 1), c11 = texel(column + 1, row + 1);
    auto mix = [&](float a00, float a10, float a01, float a11) {
        return (a00 * (1 - fu) + a10 * fu) * (1 - fv) + (a01 * (1 - fu) + a11 * fu) * fv;
    };
    return {mix(c00.r, c10.r, c01.r, c11.r), mix(c00.g, c10.g, c01.g, c11.g), mix(c00.b, c10.b, c01.b, c11.b),
            mix(c00.a, c10.a, c01.a, c11.a)};
}

Colour blendOver(const Colour& src, float alpha, const Colour& dst) {
    const float full = 255.0f;
    const float share = src.a / full * alpha;
    return {src.r * share + dst.r * (1 - share), src.g * share + dst.g * (1 - share),
            src.b * share + dst.b * (1 - share), src.a * share + dst.a * (1 - share)};
}

Colour pixelOf(const std::vector<uint8_t>& picture, int width, int x, int y) {
    const uint8_t* p = &picture[(size_t(y) * width + x) * rgbaBytes];
    return {float(p[0]), float(p[1]), float(p[2]), float(p[3])};
}

float colourDistance(const Colour& a, const Colour& b) {
    return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
}
