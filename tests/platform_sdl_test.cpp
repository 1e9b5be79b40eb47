// platform_sdl_test.cpp -- SDL events turned into the game's events, and the view on a real context
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "app/window.h"
#include "platform/sdl/platform_sdl.h"
#include "support/child.h"
#include "support/gl_context.h"

namespace {

// Letter keys arrive as lower-case SDL keycodes and must come out as upper-case codes, so SDLK_a
// (97) gives 'A' (65). Several keys share one code: Return and keypad Enter both give 0x0D. A key
// without a translation gives -1.
TEST(KeyTranslation, keysMapToTheirVirtualKeyCodes) {
    const struct {
        int sdl;
        int virtualKey;
    } cases[] = {
        {SDLK_a, 'A'},          {SDLK_w, 'W'},          {SDLK_z, 'Z'},           {SDLK_0, '0'},
        {SDLK_9, '9'},          {SDLK_SPACE, 0x20},     {SDLK_ESCAPE, 0x1B},     {SDLK_RETURN, 0x0D},
        {SDLK_KP_ENTER, 0x0D},  {SDLK_F1, 0x70},        {SDLK_F12, 0x7B},        {SDLK_LEFT, 0x25},
        {SDLK_UP, 0x26},        {SDLK_RIGHT, 0x27},     {SDLK_DOWN, 0x28},       {SDLK_LSHIFT, 0x10},
        {SDLK_RCTRL, 0x11},     {SDLK_KP_0, 0x60},      {SDLK_KP_9, 0x69},       {SDLK_TAB, 0x09},
        {SDLK_BACKSPACE, 0x08}, {SDLK_DELETE, 0x2E},    {SDLK_HOME, 0x24},       {SDLK_PAGEDOWN, 0x22},
        {SDLK_MENU, -1},        {SDLK_AUDIOPLAY, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(virtualKeyFor(c.sdl), c.virtualKey) << SDL_GetKeyName(c.sdl);
}

TEST(PadButtons, theFaceButtonsByPlaceTheDpadsSidesStartAndBackAreTheGamesAndNoOthers) {
    using enum PadButton;
    const struct {
        SDL_GameControllerButton sdl;
        bool used;
        // Compared only where used is true. The rows with false carry South as a filler.
        PadButton pad;
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_A, true, South},           {SDL_CONTROLLER_BUTTON_B, true, East},
        {SDL_CONTROLLER_BUTTON_X, true, West},            {SDL_CONTROLLER_BUTTON_Y, false, South},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, true, DpadLeft}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true, DpadRight},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, false, South},    {SDL_CONTROLLER_BUTTON_START, true, Start},
        {SDL_CONTROLLER_BUTTON_BACK, true, Back},         {SDL_CONTROLLER_BUTTON_GUIDE, false, South},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false, South},
    };
    for (const auto& c : cases) {
        PadButton pad = South;
        EXPECT_EQ(padButtonFor(c.sdl, pad), c.used) << SDL_GameControllerGetStringForButton(c.sdl);
        // A false return promises nothing about pad, so its value is checked only after a match.
        if (c.used) {
            EXPECT_EQ(pad, c.pad) << SDL_GameControllerGetStringForButton(c.sdl);
        }
    }
}

// X11 desktops list 24-bit-deep modes only, so the toggle's 16-bit request must still find its size.
TEST(DisplayModes, aSizeIsOfferedAtAnyDepthOfSixteenBitsOrMoreAndOnlyAtThatSize) {
    // The order matters, because the expected results below are indices into this list. 800 x 600
    // stands in it twice, at 1 and 2, to show which of two equal sizes wins.
    const SDL_DisplayMode modes[] = {
        {SDL_PIXELFORMAT_RGB888, 1024, 768, 60, nullptr},  {SDL_PIXELFORMAT_RGB888, 800, 600, 75, nullptr},
        {SDL_PIXELFORMAT_RGB888, 800, 600, 60, nullptr},   {SDL_PIXELFORMAT_RGB565, 640, 480, 60, nullptr},
        {SDL_PIXELFORMAT_INDEX8, 320, 240, 60, nullptr},
    };
    // found is the index in modes, or -1 for no match. 320 x 240 is listed, but with 8 bits a
    // pixel, so it gives -1. 600 x 800 catches width and height being swapped.
    const struct {
        int width, height, found;
    } cases[] = {
        {800, 600, 1},   // the first listed of its size: SDL lists the fastest first
        {640, 480, 3},   // 16 bits is enough
        {1024, 768, 0},
        {320, 240, -1},  // 8 bits is not
        {1280, 1024, -1},
        {600, 800, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(displayModeFor(modes, int(std::size(modes)), c.width, c.height), c.found) << c.width << "x" << c.height;
}

// The tests put hand-made events into SDL's own queue and read back what pollEvent makes of them.
// That queue belongs to the whole process, so whatever is left in it, or added by opening a
// window, has to be flushed before a test pushes its own.
class SdlEvents : public ::testing::Test {
protected:
    // The flush comes after the context is opened, so that events caused by opening it are thrown
    // away too. If the assertion fails, gtest does not run the test's body.
    void SetUp() override {
        ASSERT_TRUE(openTestGlContext());
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    // Fields not set here stay zero, the window id among them. SDL_PushEvent copies the event, so
    // a local one is enough.
    static void pushKey(Uint32 type, SDL_Keycode key, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
        SDL_Event event = {};
        event.type = type;
        event.key.keysym.sym = key;
        event.key.keysym.mod = mod;
        event.key.repeat = repeat;
        SDL_PushEvent(&event);
    }

    // Runs after a failed assertion as well. The key and quit tests never open a window, hence the
    // check.
    void TearDown() override {
        if (sdl.window()) sdl.destroyWindow();
    }

    // A failed assertion leaves only this helper, not the test that called it.
    void openWindow() {
        PixelFormatRequest format;
        format.colourBits = 32;
        // The window class is registered first, and the && skips createWindow when that fails.
        ASSERT_TRUE(sdl.registerWindowClass() && sdl.createWindow("events", 64, 64, false, format));
    }

    // SDL gives no window the id 0, so 0 can mean the fixture's own window, and openWindow must
    // then have run. Passing another id imitates an event meant for a different window.
    void pushWindowEvent(Uint8 kind, int data1 = 0, int data2 = 0, Uint32 windowID = 0) {
        SDL_Event event = {};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = windowID ? windowID : SDL_GetWindowID(sdl.window());
        event.window.event = kind;
        event.window.data1 = data1;
        event.window.data2 = data2;
        SDL_PushEvent(&event);
    }

    // Polls until nothing is left. An event the platform drops leaves no trace here, so tests
    // detect it by the count and order of the rest.
    std::vector<PlatformEvent> drain() {
        std::vector<PlatformEvent> events;
        PlatformEvent event;
        while (sdl.pollEvent(event)) events.push_back(event);
        return events;
    }

    SdlPlatform sdl;
};

// Five events go in and three come out: the press, its repeat and the release.
TEST_F(SdlEvents, repeatsArriveAsKeyDownsAndSystemKeysAreDropped) {
    pushKey(SDL_KEYDOWN, SDLK_d);
    pushKey(SDL_KEYDOWN, SDLK_d, KMOD_NONE, 1);  // auto-repeat
    pushKey(SDL_KEYDOWN, SDLK_F10);              // a system key
    pushKey(SDL_KEYDOWN, SDLK_F4, KMOD_LALT);    // held with Alt
    // Alt is held here as it was for F4. Were the release dropped, the game would never hear that
    // D came up.
    pushKey(SDL_KEYUP, SDLK_d, KMOD_LALT);       // a release always gets through
    std::vector<PlatformEvent> events = drain();
    // This must stop the test on a wrong count, since the lines below index up to events[2].
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, EventType::KeyDown);
    EXPECT_EQ(events[1].type, EventType::KeyDown);
    EXPECT_EQ(events[1].key, 'D');
    EXPECT_EQ(events[2].type, EventType::KeyUp);
}

// One minimise becomes two events, Minimized and then a Resized to 0 x 0, so the three events
// pushed give four.
TEST_F(SdlEvents, minimisingReportsAnEmptyClientAreaAndClosingAsksToClose) {
    openWindow();
    // Opening the window can queue events of its own, which would upset the count below.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    pushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1024, 768);
    pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    std::vector<PlatformEvent> events = drain();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].type, EventType::Minimized);
    EXPECT_EQ(events[1].type, EventType::Resized);
    EXPECT_EQ(events[1].width, 0);
    EXPECT_EQ(events[1].height, 0);
    EXPECT_EQ(events[2].width, 1024);
    EXPECT_EQ(events[2].height, 768);
    EXPECT_EQ(events[3].type, EventType::CloseRequested);
}

// Events can still be queued when their window goes. A late close must not be taken as a request
// to close the present window, nor a late size as its size.
TEST_F(SdlEvents, eventsOfAWindowTheToggleDestroyedAreIgnored) {
    openWindow();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    Uint32 gone = SDL_GetWindowID(sdl.window()) + 1000;  // no window has this id
    pushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600, gone);
    pushWindowEvent(SDL_WINDOWEVENT_CLOSE, 0, 0, gone);
    EXPECT_TRUE(drain().empty());
}

// The left button and fingers, once each: SDL's mouse events made of fingers and fingers made of
// the mouse are dropped, and so are other buttons, a mouse that only hovers and another window's.
// A finger's share of the window becomes the window's pixels.
TEST_F(SdlEvents, theLeftButtonAndFingersArriveOnceEachInClientPixels) {
    openWindow();  // 64 x 64
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    const Uint32 ours = SDL_GetWindowID(sdl.window());
    // Note the names: which is the button pressed, while mouse goes into SDL's field called which,
    // the id of the mouse. A window of 0 stands for ours.
    auto button = [ours](Uint32 type, Uint8 which, int x, int y, Uint32 mouse = 0, Uint32 window = 0) {
        SDL_Event event = {};
        event.type = type;
        event.button.windowID = window ? window : ours;
        event.button.which = mouse;
        event.button.button = which;
        event.button.x = x;
        event.button.y = y;
        SDL_PushEvent(&event);
    };
    // state is the mask of buttons held during the move, and 0 means the mouse only hovers.
    auto motion = [ours](Uint32 state, int x, int y) {
        SDL_Event event = {};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = ours;
        event.motion.state = state;
        event.motion.x = x;
        event.motion.y = y;
        SDL_PushEvent(&event);
    };
    // x and y are shares of the window from 0 to 1, not pixels. The default device 1 is an
    // ordinary touch device, unlike SDL_MOUSE_TOUCHID.
    auto finger = [ours](Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID device = 1) {
        SDL_Event event = {};
        event.type = type;
        event.tfinger.touchId = device;
        event.tfinger.fingerId = id;
        event.tfinger.x = x;
        event.tfinger.y = y;
        event.tfinger.windowID = ours;
        SDL_PushEvent(&event);
    };
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20);
    motion(0, 11, 21);                 // hovering
    motion(SDL_BUTTON_LMASK, 12, 22);  // dragging
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 13, 23);
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 20);
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20, SDL_TOUCH_MOUSEID);  // a finger, as the mouse
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20, 0, ours + 1000);     // no window of ours
    // In the 64 x 64 window this is 0.5 * 64 = 32 across and 0.25 * 64 = 16 down.
    finger(SDL_FINGERDOWN, 5, 0.5f, 0.25f);
    finger(SDL_FINGERMOTION, 5, 0.75f, 0.25f);
    finger(SDL_FINGERDOWN, 6, 0.5f, 0.5f, SDL_MOUSE_TOUCHID);  // the mouse, as a finger
    // A share of 1.0 gives 64, one past the last pixel, 63: the position is not clamped.
    finger(SDL_FINGERUP, 5, 1.0f, 1.0f);
    // Eleven events were pushed and six should remain, in the order they were pushed.
    const std::vector<PlatformEvent> events = drain();
    const struct {
        EventType type;
        bool touch;
        // mousePointer for the mouse, SDL's finger id for a finger.
        int64_t pointer;
        float x, y;
    } expected[] = {
        {EventType::PointerDown, false, mousePointer, 10, 20}, {EventType::PointerMove, false, mousePointer, 12, 22},
        {EventType::PointerUp, false, mousePointer, 13, 23},   {EventType::PointerDown, true, 5, 32, 16},
        {EventType::PointerMove, true, 5, 48, 16},             {EventType::PointerUp, true, 5, 64, 64},
    };
    ASSERT_EQ(events.size(), std::size(expected));
    for (size_t i = 0; i < events.size(); i++) {
        SCOPED_TRACE("event " + std::to_string(i));
        EXPECT_EQ(events[i].type, expected[i].type);
        EXPECT_EQ(events[i].touch, expected[i].touch);
        EXPECT_EQ(events[i].pointer, expected[i].pointer);
        EXPECT_FLOAT_EQ(events[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(events[i].y, expected[i].y);
    }
}

TEST_F(SdlEvents, aPostedQuitCarriesItsCode) {
    sdl.postQuit(0);
    std::vector<PlatformEvent> events = drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, EventType::Quit);
    EXPECT_EQ(events[0].quitCode, 0);
}

// A display connection dropped between the start question and the window would let an X server
// with no other client reset just as the window connects.
TEST(VideoLifetime, aMessageBoxLeavesTheVideoUpForTheWindow) {
    // Shutting the video down would take the other tests' GL context with it, so this runs in a
    // child.
    const std::string report = reportFromChild([] {
        while (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SdlPlatform sdl;
        sdl.messageBox("a box with no display to show it on", "VideoLifetime", MessageOk);
        // Read before registerWindowClass is called, since that can start the video itself and
        // would hide a message box that had shut it down.
        const bool up = SDL_WasInit(SDL_INIT_VIDEO) != 0;
        return std::string(up ? "up" : "down") + (sdl.registerWindowClass() ? ", window class" : "");
    });
    EXPECT_EQ(report, "up, window class");
}

// SDL's video starts in the C locale; the environment the game hands on and the locale it formats
// with are what they were before.
TEST(VideoLocale, theVideoStartLeavesTheEnvironmentAndTheLocaleAsTheyWere) {
    const struct {
        // An empty value and no variable at all are different cases: getenv gives "" for one and
        // nullptr for the other, and each must be kept as it was.
        const char* variable;  // LC_ALL before the start, nullptr for none
        int category;          // what the process had set before
        const char* locale;
    } cases[] = {
        {nullptr, LC_ALL, "C"},
        {"", LC_ALL, "C.UTF-8"},
        {"C.UTF-8", LC_ALL, "C.UTF-8"},
        {"C", LC_ALL, "C"},
        {nullptr, LC_CTYPE, "C.UTF-8"},  // one category apart: setlocale names the mixture
    };
    for (const auto& c : cases) {
        // Environment and locale belong to the whole process, so each case gets a child of its own
        // and none sees the changes of another.
        const std::string report = reportFromChild([&c] {
            // Passing nullptr to setlocale only asks for the name. The answer is copied into a
            // string at once, because a later setlocale call may overwrite it. With nothing set
            // the result reads "(unset) / C".
            auto now = [] {
                const char* variable = std::getenv("LC_ALL");
                return std::string(variable ? variable : "(unset)") + " / " + std::setlocale(LC_ALL, nullptr);
            };
            while (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
            if (c.variable) setenv("LC_ALL", c.variable, 1);
            else unsetenv("LC_ALL");
            // A machine without this locale fails with its name in the report, not with a
            // misleading comparison.
            if (!std::setlocale(c.category, c.locale)) return std::string("no locale ") + c.locale;
            // Taken after the case is set up and before the platform exists, so that any
            // difference comes from the video start.
            const std::string before = now();
            SdlPlatform sdl;
            if (!sdl.registerWindowClass()) return std::string("no video");
            return now() == before ? std::string("as before") : "was " + before + ", is " + now();
        });
        EXPECT_EQ(report, "as before") << (c.variable ? c.variable : "(unset)") << ", " << c.locale;
    }
}

// For 0 x 0 only the height is raised, to 1, while the width stays 0. An ordinary size goes
// through unchanged.
TEST(View, anEmptyClientAreaGetsAViewportOneRowHigh) {
    ASSERT_TRUE(openTestGlContext());
    GLint viewport[4];
    resizeView(0, 0);
    // OpenGL returns x, y, width and height, so the size is in elements 2 and 3.
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 0);
    EXPECT_EQ(viewport[3], 1);
    resizeView(800, 600);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 600);
    GLint mode;
    // resizeView must leave the modelview matrix selected, or the transforms of later drawing
    // would land on another matrix.
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    // Puts the viewport back to the test view's size for whatever uses the context next.
    glViewport(0, 0, testViewWidth, testViewHeight);
}

}  // namespace
