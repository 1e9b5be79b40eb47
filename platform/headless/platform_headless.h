// platform_headless.h -- the real loop with a clock, keys and answers the caller decides
//
// The window and its OpenGL context are real (SDL's offscreen driver, no display needed); the
// counter moves by a fixed step at every reading, so every frame takes exactly that step; events
// come from press/release and pointer (a finger or the mouse), and from game controllers (SDL's
// virtual ones, in tests), made into ours as the real platform makes them, and from nothing
// else; message boxes are answered at once and remembered. Tests, the autopilot and the
// benchmarks run the game through this, pass by pass, with runPass().
#pragma once

#include "platform/sdl/platform_sdl.h"

class HeadlessPlatform : public SdlPlatform {
public:
    static constexpr int64_t stepsPerSecond = 1000000;

    explicit HeadlessPlatform(float frameSeconds = 1.0f / 60.0f);

    void press(int key);    // queues a key-down event
    void release(int key);  // queues a key-up event
    // Queues a finger's event (touch) or the mouse's, at (x, y) in client pixels.
    void pointer(EventType type, float x, float y, bool touch, int64_t finger = 0);
    void queueEvent(const PlatformEvent& event);
    bool hasQueuedEvents();  // scripted or from a controller: a pass will hand one out

    // What message boxes answer, and the last one shown.
    MessageAnswer answer = MessageAnswer::No;
    const char* lastMessage = nullptr;
    int messageCount = 0;
    int swaps = 0;
    bool offerDisplayMode = false;
    int rumbles = 0;  // times the game asked the controllers to shake

    bool changeDisplayMode(int width, int height, int colourBits) override;
    bool pollEvent(PlatformEvent& event) override;
    void postQuit(int code) override;
    void swapBuffers() override;  // flushes and counts: the back buffer stays readable
    bool counterFrequency(int64_t& steps) override;
    int64_t counter() override;
    MessageAnswer messageBox(const char* text, const char* caption, unsigned style) override;
    void rumble(float strength, int milliseconds) override;  // counts, then shakes what there is

private:
    static constexpr int scriptRoom = 64;

    void takeControllerEvents();

    int64_t now_ = 0;
    int64_t step_;
    EventQueue<scriptRoom> script_;
};
