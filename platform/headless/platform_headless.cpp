// platform_headless.cpp -- a fixed-step clock and scripted keys over a real offscreen context
#include "platform/headless/platform_headless.h"

#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>

HeadlessPlatform::HeadlessPlatform(float frameSeconds)
    : step_(int64_t(std::lround(double(frameSeconds) * double(stepsPerSecond)))) {
#ifdef _WIN32
    SDL_setenv("SDL_VIDEODRIVER", "offscreen", 0);  // Windows' C library has no setenv
#else
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
#endif
    // The offscreen window never has the keyboard, and SDL drops a controller's presses for a
    // game without it.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
}

void HeadlessPlatform::queueEvent(const PlatformEvent& event) {
    if (!script_.push(event)) {
        // A script that outruns the queue is a fault of the script: say so rather than lose keys.
        std::fprintf(stderr, "HeadlessPlatform: more than %d queued events\n", scriptRoom);
        std::abort();
    }
}

void HeadlessPlatform::press(int key) {
    PlatformEvent event{EventType::KeyDown};
    event.key = key;
    queueEvent(event);
}

void HeadlessPlatform::release(int key) {
    PlatformEvent event{EventType::KeyUp};
    event.key = key;
    queueEvent(event);
}

void HeadlessPlatform::pointer(EventType type, float x, float y, bool touch, int64_t finger) {
    PlatformEvent event{type};
    event.pointer = touch ? finger : mousePointer;
    event.x = x;
    event.y = y;
    event.touch = touch;
    queueEvent(event);
}

bool HeadlessPlatform::changeDisplayMode(int, int, int) { return offerDisplayMode; }

void HeadlessPlatform::rumble(float strength, int milliseconds) {
    rumbles++;
    SdlPlatform::rumble(strength, milliseconds);
}

// Controllers' events go through the real platform's translation, one SDL event at a time
// while none of ours waits, as there; the offscreen window's own events mean nothing here.
void HeadlessPlatform::takeControllerEvents() {
    SDL_PumpEvents();
    constexpr Uint32 firstPadEvent = SDL_CONTROLLERAXISMOTION;
    constexpr Uint32 lastPadEvent = SDL_CONTROLLERDEVICEREMAPPED;
    SDL_Event sdl;
    while (!hasPending() && SDL_PeepEvents(&sdl, 1, SDL_GETEVENT, firstPadEvent, lastPadEvent) == 1)
        translateController(sdl);
    SDL_FlushEvents(SDL_FIRSTEVENT, firstPadEvent - 1);
    SDL_FlushEvents(lastPadEvent + 1, SDL_LASTEVENT);
}

bool HeadlessPlatform::hasQueuedEvents() {
    takeControllerEvents();
    return hasPending() || !script_.empty();
}

bool HeadlessPlatform::pollEvent(PlatformEvent& event) {
    takeControllerEvents();
    return takePending(event) || script_.pop(event);
}

void HeadlessPlatform::postQuit(int code) {
    PlatformEvent quit{EventType::Quit};
    quit.quitCode = code;
    queueEvent(quit);
}

// A real swap hands the frame to the driver; without that flush a headless run would let the
// driver's work and the textures deleted meanwhile pile up, which a player's game never does.
void HeadlessPlatform::swapBuffers() {
    glFlush();
    swaps++;
}

bool HeadlessPlatform::counterFrequency(int64_t& steps) {
    steps = stepsPerSecond;
    return true;
}

int64_t HeadlessPlatform::counter() {
    now_ += step_;
    return now_;
}

MessageAnswer HeadlessPlatform::messageBox(const char* text, const char*, unsigned style) {
    lastMessage = text;
    messageCount++;
    return (style & MessageYesNo) ? answer : MessageAnswer::Ok;
}
