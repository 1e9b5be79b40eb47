// platform_web.h -- the platform services in a browser tab: canvas, EGL context, DOM events, clock, boxes
//
// The window is the page's canvas and its context comes through Emscripten's EGL, the one route
// on which its fixed-function emulation sets itself up; the steps of the seam line up one for one
// with EGL's. Keys and focus come from the DOM (a key's keyCode is the game's virtual-key code),
// the mouse and fingers from the canvas's DOM events, controllers from the Gamepad API, read at
// every poll. Message boxes are drawn in the page and
// answered there; the game waits for them, and for each frame, through Asyncify.
#pragma once

#include <EGL/egl.h>

#include "platform/pad_mapping.h"
#include "platform/platform.h"

class WebPlatform : public Platform {
public:
    bool registerWindowClass() override;
    bool unregisterWindowClass() override;
    bool changeDisplayMode(int width, int height, int colourBits) override;
    void restoreDisplayMode() override;
    void showCursor(bool visible) override;
    bool createWindow(const char* caption, int clientWidth, int clientHeight, bool fullscreen,
                      const PixelFormatRequest& format) override;
    bool destroyWindow() override;
    bool getDeviceContext() override;
    bool releaseDeviceContext() override;
    bool choosePixelFormat(const PixelFormatRequest& request) override;
    bool setPixelFormat() override;
    bool createContext() override;
    bool makeContextCurrent() override;
    bool makeNoContextCurrent() override;
    bool deleteContext() override;
    void showWindow() override;

    bool pollEvent(PlatformEvent& event) override;
    void postQuit(int code) override;
    void swapBuffers() override;  // presents, then waits for the browser's next frame

    bool counterFrequency(int64_t& stepsPerSecond) override;
    int64_t counter() override;

    MessageAnswer messageBox(const char* text, const char* caption, unsigned style) override;

    void startSound() override;  // audio_web.cpp
    void playClips(const SoundClip* clips, int count) override;
    void setSoundOn(bool on) override;
    void playMusic(const SoundClip* clip) override;
    void rumble(float strength, int milliseconds) override;

    // What the DOM's callbacks found, handed out by pollEvent in order.
    void queue(const PlatformEvent& event);
    // Moves of fingers and of the mouse fill half the queue at most: the rest is kept for the
    // lifts and the keys.
    bool roomForMoves() const { return pending_.count() < pendingRoom / 2; }

private:
    static constexpr int pendingRoom = 64;  // the DOM's events between two polls, a frame apart
    static constexpr int padRoom = 4;       // the Gamepad API's slots that are read

    struct Pad {
        bool present = false;
        int id = 0;
        bool held[int(PadButton::Back) + 1] = {};
        StickSide stickSide = StickSide::None;
    };

    void readPads();
    void setHeld(Pad& pad, PadButton button, bool down);

    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLConfig config_ = nullptr;
    EGLSurface surface_ = EGL_NO_SURFACE;
    EGLContext context_ = EGL_NO_CONTEXT;
    bool windowMade_ = false;
    bool callbacksSet_ = false;
    bool padsStarted_ = false;
    int nextPadId_ = 1;  // never reused while the page runs, as the seam asks
    Pad pads_[padRoom];
    EventQueue<pendingRoom> pending_;
};
