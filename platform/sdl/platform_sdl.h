// platform_sdl.h -- the platform services over SDL2: window, OpenGL context, events, clock
#pragma once

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_video.h>

#include <string>

#include "platform/pacing.h"
#include "platform/pad_mapping.h"
#include "platform/platform.h"

class SdlPlatform : public Platform {
public:
    SdlPlatform();            // leaves the ending signals to the game: before SDL starts anything
    ~SdlPlatform() override;  // closes the controllers it opened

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
    void swapBuffers() override;

    bool counterFrequency(int64_t& stepsPerSecond) override;
    int64_t counter() override;

    MessageAnswer messageBox(const char* text, const char* caption, unsigned style) override;

    void startSound() override;  // audio_sdl.cpp
    void playClips(const SoundClip* clips, int count) override;
    void setSoundOn(bool on) override;
    void playMusic(const SoundClip* clip) override;  // audio_sdl.cpp
    void rumble(float strength, int milliseconds) override;

    SDL_Window* window() const { return window_; }  // for tests that post events to it

    // Swaps at the display's rate where the driver does not (off unless asked for: tests and
    // benchmarks want every frame as soon as it is drawn).
    void setPacing(bool on);
    // Every present's time (CLOCK_MONOTONIC, ns), one a line, for a tool that measures the frame
    // intervals. main() opens the file before the game starts, and it is written when the
    // platform goes. False, after a line on stderr, for anything but a regular file that can be
    // written: a FIFO or a device could hold up the end.
    static bool logPresentsTo(const char* path);

protected:
    // The game-controller subsystem, opened with the video and kept for the whole run: every
    // controller there is opened, and later ones as they are plugged in. Without it (no
    // /dev/input, as in a container) there are simply no controllers.
    void startControllers();
    // A controller's SDL event made into ours: true if it was one, whether or not it meant anything.
    bool translateController(const SDL_Event& sdl);
    bool hasPending() const { return !pending_.empty(); }
    bool takePending(PlatformEvent& event) { return pending_.pop(event); }

private:
    static constexpr int pendingRoom = 8;  // events made from SDL's, waiting to be handed out
    static constexpr int controllerRoom = 16;  // controllers open at once; more are left unopened

    struct Controller {
        SDL_GameController* handle = nullptr;
        SDL_JoystickID id = -1;
        StickSide stickSide = StickSide::None;
    };

    bool startVideo();  // once; later calls say whether it is up
    void queue(const PlatformEvent& event);
    void queuePad(EventType type, SDL_JoystickID pad, PadButton button);
    bool ourWindow(Uint32 windowId) const;
    void translatePointer(const SDL_Event& sdl);
    void openController(int deviceIndex);
    Controller* controllerOf(SDL_JoystickID id);
    void moveStick(Controller& controller, int axisValue);

    SDL_Window* window_ = nullptr;
    bool pacing_ = false;
    SwapPacer pacer_;
    void* context_ = nullptr;
    bool videoStarted_ = false;
    bool modeWanted_ = false;  // a full-screen mode was found and is to be set on the window
    SDL_DisplayMode mode_ = {};
    EventQueue<pendingRoom> pending_;
    bool controllersStarted_ = false;
    Controller controllers_[controllerRoom];
};

// The folder the running program is in, ending with a slash, or "" when it cannot be told.
std::string programFolder();

// The virtual-key code of an SDL key, or -1 for a key the game has no code for.
int virtualKeyFor(int sdlKeycode);

// The first of the display's modes with this size and at least 16 bits, or -1.
int displayModeFor(const SDL_DisplayMode* modes, int count, int width, int height);

// The pad's name for an SDL controller button, or false for a button the game does not use: the
// table of platform/pad_mapping.h in SDL's numbering.
bool padButtonFor(int sdlButton, PadButton& button);
