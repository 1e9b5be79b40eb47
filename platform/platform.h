// platform.h -- the non-portable services the game needs from the system
//
// The game never talks to the system itself: the host (app/window.cpp, app/loop.cpp) and this
// floor's timer.cpp and message.cpp reach it only through the one Platform that main() installs.
// It speaks the platform's words (key codes, pad buttons, sound clips), not the game's. The steps
// mirror the order in which the window and its OpenGL context are made and released, so that
// every failure can be reported with its own message. platform/sdl/ implements them over SDL2,
// platform/headless/ runs the real loop without a display, platform/web/ in a browser; tests
// install their own.
#pragma once

#include <cstdint>

#include "platform/message.h"
#include "platform/sound_clip.h"

enum class EventType {
    KeyDown,         // key: a virtual-key code (0 to 255); repeats while the key is held
    KeyUp,           // key: as above
    Minimized,
    Restored,
    Resized,         // width, height: the new client size (0 x 0 while minimised)
    CloseRequested,  // the user asked the window to close
    Quit,            // posted by postQuit; quitCode is the program's exit code
    PadDown,         // pad, button: a controller's button went down (once; pads do not repeat)
    PadUp,           // pad, button: as above, up
    PadGone,         // pad: the controller was unplugged or closed; whatever it held is let go
    FocusLost,       // the window no longer has the keyboard
    FocusGained,
    // pointer, x, y, touch: the mouse's left button or a finger, at (x, y) in client pixels from
    // the client area's top left. A finger keeps its pointer id from its down to its up; the
    // mouse's is mousePointer. Moves come for a finger, and for the mouse only while its button
    // is held: nothing the game does follows a mouse that only hovers.
    PointerDown,
    PointerMove,
    PointerUp,
};

constexpr int64_t mousePointer = -1;  // fingers are told apart from the mouse by touch, not by id

// A controller's inputs as the game sees them, by place on the pad rather than by label. The
// stick's two sides are buttons of their own, so that stick and d-pad hold a key independently.
enum class PadButton {
    DpadLeft,
    DpadRight,
    StickLeft,
    StickRight,
    South,
    East,
    West,
    Start,
    Back,
};

struct PlatformEvent {
    EventType type;
    int key = 0;
    int width = 0;
    int height = 0;
    int quitCode = 0;
    int pad = 0;  // which controller: an id that is never reused while the program runs
    PadButton button = PadButton::South;
    int64_t pointer = 0;  // which finger, or mousePointer
    float x = 0.0f;       // client pixels
    float y = 0.0f;
    bool touch = false;  // a finger, not the mouse
};

// A point on a surface shown at shownWidth x shownHeight (a canvas the browser scales, CSS pixels
// from its top left) in the pixels drawn into it, drawnWidth x drawnHeight.
struct SurfacePoint {
    float x;
    float y;
};
inline SurfacePoint drawnPointOf(float x, float y, float shownWidth, float shownHeight, int drawnWidth,
                                 int drawnHeight) {
    if (shownWidth <= 0.0f || shownHeight <= 0.0f) return {x, y};
    return {x * float(drawnWidth) / shownWidth, y * float(drawnHeight) / shownHeight};
}

// Events waiting to be handed out, first in first out, in fixed room: nothing is allocated.
template <int room>
class EventQueue {
public:
    bool empty() const { return count_ == 0; }
    bool full() const { return count_ == room; }
    int count() const { return count_; }
    bool push(const PlatformEvent& event) {  // false, and the event is lost, when full
        if (full()) return false;
        events_[(first_ + count_) % room] = event;
        count_++;
        return true;
    }
    bool pop(PlatformEvent& event) {
        if (empty()) return false;
        event = events_[first_];
        first_ = (first_ + 1) % room;
        count_--;
        return true;
    }

private:
    PlatformEvent events_[room] = {};
    int first_ = 0;
    int count_ = 0;
};

// The pixel format asked for when a context is made: only the colour bits vary.
struct PixelFormatRequest {
    int colourBits = 0;
    int depthBits = 16;
    bool doubleBuffer = true;
};

class Platform {
public:
    virtual ~Platform() = default;

    // createWindow and destroyWindow, in the order they use them. Each returns false on failure.
    virtual bool registerWindowClass() = 0;
    virtual bool unregisterWindowClass() = 0;
    virtual bool changeDisplayMode(int width, int height, int colourBits) = 0;  // exact mode only
    virtual void restoreDisplayMode() = 0;
    virtual void showCursor(bool visible) = 0;
    // The window is made for the pixel format its context will ask for.
    virtual bool createWindow(const char* caption, int clientWidth, int clientHeight, bool fullscreen,
                              const PixelFormatRequest& format) = 0;
    virtual bool destroyWindow() = 0;
    virtual bool getDeviceContext() = 0;
    virtual bool releaseDeviceContext() = 0;
    virtual bool choosePixelFormat(const PixelFormatRequest& request) = 0;
    virtual bool setPixelFormat() = 0;
    virtual bool createContext() = 0;
    virtual bool makeContextCurrent() = 0;
    virtual bool makeNoContextCurrent() = 0;
    virtual bool deleteContext() = 0;
    virtual void showWindow() = 0;  // shows it, raises it and gives it the keyboard

    // The main loop.
    virtual bool pollEvent(PlatformEvent& event) = 0;  // one waiting event, or false at once
    virtual void postQuit(int code) = 0;               // queues a Quit event
    virtual void swapBuffers() = 0;

    // The frame clock: a monotonic counter and its steps per second (false when there is none).
    virtual bool counterFrequency(int64_t& stepsPerSecond) = 0;
    virtual int64_t counter() = 0;

    // A message box with no owner window.
    virtual MessageAnswer messageBox(const char* text, const char* caption, unsigned style) = 0;

    // Sound, mixed away from the game's thread. startSound asks for the audio device once, before
    // the first window, and leaves the game silent where there is none; playClips starts clips
    // that live for the whole run, once each pass (with none, too: the pass came); setSoundOn(false)
    // silences what plays and what comes. A platform without sound ignores all three.
    virtual void startSound() {}
    virtual void playClips(const SoundClip*, int) {}
    virtual void setSoundOn(bool) {}
    // A clip played over and over under the effects until another is asked for; nullptr stops
    // it. Asking for the one that plays changes nothing. setSoundOn(false) silences it too.
    virtual void playMusic(const SoundClip*) {}

    // Every open controller that can shake does, at strength 0 to 1, for that long.
    virtual void rumble(float /*strength*/, int /*milliseconds*/) {}
};

extern Platform* platform;  // installed by main() or a test before anything else runs
