// platform_web.cpp -- the platform services in a browser tab: canvas, EGL, the DOM's input, gamepads, clock, boxes
#include "platform/web/platform_web.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstring>

#include "platform/keys.h"
#include "platform/pad_mapping.h"

// ---- the page's side, in JavaScript ----

// The page (index.html) draws the boxes and shows the game's state; a page of someone else's
// that has none of that still gets the browser's own boxes.
EM_ASYNC_JS(int, askPage, (const char* text, const char* caption, unsigned style, int yesMeansFullScreen), {
    text = UTF8ToString(text);
    caption = UTF8ToString(caption);
    if (Module.tarvennaBox) return await Module.tarvennaBox(text, caption, style, yesMeansFullScreen != 0);
    if (style & 0x04) return confirm(caption + "\n\n" + text) ? 1 : 2;
    alert(caption + "\n\n" + text);
    return 0;
});

// Each presented frame is the browser's: the game's loop goes on at the next animation frame, as
// a native swap goes on at the display's next refresh, and a hidden tab sleeps.
EM_ASYNC_JS(void, waitForNextFrame, (), {
    Module.tarvennaFrames = (Module.tarvennaFrames || 0) + 1;
    await new Promise(function(resolve) { requestAnimationFrame(resolve); });
});

EM_JS(void, showCanvas, (const char* caption, int width, int height), {
    const canvas = Module.canvas;
    canvas.width = width;
    canvas.height = height;
    document.title = UTF8ToString(caption);
    if (Module.tarvennaWindow) Module.tarvennaWindow(true);
});

EM_JS(void, hideCanvas, (), {
    if (Module.tarvennaWindow) Module.tarvennaWindow(false);
});

// Browsers grant full screen only while a key or click is fresh: the start question's answer
// asks for it itself, and F1 comes here within its key's grace. A refusal leaves the page as it is.
EM_JS(void, askFullScreen, (int on), {
    const stage = Module.tarvennaStage || Module.canvas;
    if (on && !document.fullscreenElement && stage.requestFullscreen)
        stage.requestFullscreen().catch(function() {});
    if (!on && document.fullscreenElement) document.exitFullscreen().catch(function() {});
});

EM_JS(void, setCursorShown, (int shown), { Module.canvas.style.cursor = shown ? "" : "none"; });

EM_JS(void, shakePads, (double strength, int milliseconds), {
    const pads = navigator.getGamepads ? navigator.getGamepads() : [];
    for (const pad of pads) {
        if (pad && pad.vibrationActuator && pad.vibrationActuator.playEffect)
            pad.vibrationActuator.playEffect("dual-rumble", {duration: milliseconds, strongMagnitude: strength,
                                                              weakMagnitude: strength}).catch(function() {});
    }
});

// ---- keys ----

constexpr int keyF10 = 0x79;  // the system's key natively: never recorded there, nor here
constexpr int keyF5 = 0x74;   // the browser's own: reloading, full screen, its tools
constexpr int keyF11 = 0x7A;
constexpr int keyF12 = 0x7B;

static bool boxUp = false;  // a box has the keyboard: the game sees none of its keys
static bool held[keyTableSize] = {};  // by the DOM, so that a lost focus can let them all go

// The browser's own use of a key the game plays with (F1's help, Space's and the arrows'
// scrolling, Backspace's going back) is cancelled; its own keys stay its own.
static bool browserKeeps(int key) { return key == keyF5 || key == keyF11 || key == keyF12; }

static EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* dom, void* data) {
    const int key = int(dom->keyCode);
    if (key <= 0 || key >= keyTableSize || key == keyF10) return EM_FALSE;
    if (browserKeeps(key)) return EM_FALSE;
    const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    // A box's keys are its own, but a key held when it came up is still let go.
    if (boxUp && (down || !held[key])) return EM_FALSE;
    // Keys held with Alt are the system's, and with Ctrl or Meta the browser's (reloading, closing
    // the tab); a release always gets through, so no flag sticks.
    const bool shortcut = dom->ctrlKey && key != keyControl;
    if (down && (dom->altKey || dom->metaKey || shortcut)) return EM_FALSE;
    held[key] = down;
    PlatformEvent event{down ? EventType::KeyDown : EventType::KeyUp};
    event.key = key;
    static_cast<WebPlatform*>(data)->queue(event);
    return EM_TRUE;
}

static void letGoOfEveryKey(WebPlatform* web) {
    for (int key = 0; key < keyTableSize; key++) {
        if (!held[key]) continue;
        held[key] = false;
        PlatformEvent release{EventType::KeyUp};
        release.key = key;
        web->queue(release);
    }
}

// A key released while the tab had no focus sends no release: it is let go here instead.
static EM_BOOL onFocus(int type, const EmscriptenFocusEvent*, void* data) {
    auto* web = static_cast<WebPlatform*>(data);
    if (type == EMSCRIPTEN_EVENT_BLUR) letGoOfEveryKey(web);
    web->queue({type == EMSCRIPTEN_EVENT_BLUR ? EventType::FocusLost : EventType::FocusGained});
    return EM_FALSE;
}

// ---- the mouse and fingers ----

constexpr const char* canvasTarget = "#canvas";
constexpr unsigned short mouseLeftButton = 0;
constexpr unsigned short mouseLeftHeld = 1;  // in a mouse event's buttons
constexpr long offCanvas = -1;               // where a pointer that left or was cancelled goes up: on no target

static bool mouseHeld = false;  // its left button went down on the canvas and has not come up there

// The page scales the canvas to the tab, and to the screen in full screen: a point in its CSS
// pixels is one in its own.
static void queuePointer(WebPlatform* web, EventType type, int64_t pointer, bool touch, long cssX, long cssY) {
    // Ten fingers moving fill the queue fastest: a move, which the next one makes stale, gives
    // way to the lifts and the keys, which no later event makes good.
    if (type == EventType::PointerMove && !web->roomForMoves()) return;
    double shownWidth = 0.0, shownHeight = 0.0;
    int drawnWidth = 0, drawnHeight = 0;
    emscripten_get_element_css_size(canvasTarget, &shownWidth, &shownHeight);
    emscripten_get_canvas_element_size(canvasTarget, &drawnWidth, &drawnHeight);
    const SurfacePoint at =
        drawnPointOf(float(cssX), float(cssY), float(shownWidth), float(shownHeight), drawnWidth, drawnHeight);
    PlatformEvent event{type};
    event.pointer = pointer;
    event.touch = touch;
    event.x = at.x;
    event.y = at.y;
    web->queue(event);
}

// The canvas keeps the mouse's own ways (a click gives it the keyboard); a box over it takes the
// mouse itself. A button let go off the canvas, or one that left it held, taps nothing.
static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* dom, void* data) {
    auto* web = static_cast<WebPlatform*>(data);
    switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
        if (boxUp || dom->button != mouseLeftButton) break;
        mouseHeld = true;
        queuePointer(web, EventType::PointerDown, mousePointer, false, dom->targetX, dom->targetY);
        break;
    case EMSCRIPTEN_EVENT_MOUSEMOVE:
        if (mouseHeld && (dom->buttons & mouseLeftHeld))
            queuePointer(web, EventType::PointerMove, mousePointer, false, dom->targetX, dom->targetY);
        break;
    case EMSCRIPTEN_EVENT_MOUSEUP:
    case EMSCRIPTEN_EVENT_MOUSELEAVE: {
        if (!mouseHeld || (type == EMSCRIPTEN_EVENT_MOUSEUP && dom->button != mouseLeftButton)) break;
        mouseHeld = false;
        const bool left = type == EMSCRIPTEN_EVENT_MOUSELEAVE;
        queuePointer(web, EventType::PointerUp, mousePointer, false, left ? offCanvas : dom->targetX,
                     left ? offCanvas : dom->targetY);
        break;
    }
    default: break;
    }
    return EM_FALSE;
}

// Every finger that changed, by its own id. A finger lifted or cancelled always gets through, so
// that none holds a control for good; a new one does not while a box is up. Handled here, a
// touch neither scrolls nor zooms the page, nor becomes the mouse events browsers make of it.
static EM_BOOL onTouch(int type, const EmscriptenTouchEvent* dom, void* data) {
    auto* web = static_cast<WebPlatform*>(data);
    EventType kind = EventType::PointerMove;
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) kind = EventType::PointerDown;
    if (type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL) kind = EventType::PointerUp;
    if (boxUp && kind == EventType::PointerDown) return EM_TRUE;
    const bool cancelled = type == EMSCRIPTEN_EVENT_TOUCHCANCEL;
    for (int i = 0; i < dom->numTouches; i++) {
        const EmscriptenTouchPoint& touch = dom->touches[i];
        if (!touch.isChanged) continue;
        queuePointer(web, kind, int64_t(touch.identifier), true, cancelled ? offCanvas : touch.targetX,
                     cancelled ? offCanvas : touch.targetY);
    }
    return EM_TRUE;
}

// ---- controllers ----

constexpr int buttonRoom = int(sizeof(EmscriptenGamepadEvent::digitalButton) / sizeof(EM_BOOL));

void WebPlatform::setHeld(Pad& pad, PadButton button, bool down) {
    bool& was = pad.held[int(button)];
    if (was == down) return;
    was = down;
    PlatformEvent event{down ? EventType::PadDown : EventType::PadUp};
    event.pad = pad.id;
    event.button = button;
    queue(event);
}

// The Gamepad API has no events for buttons: each poll compares what a pad holds with what it
// held. Only pads in the standard mapping are read, as the SDL platform opens only the
// controllers it knows the buttons of.
void WebPlatform::readPads() {
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
    const int count = std::min(emscripten_get_num_gamepads(), padRoom);
    for (int index = 0; index < padRoom; index++) {
        Pad& pad = pads_[index];
        EmscriptenGamepadEvent state;
        const bool there = index < count && emscripten_get_gamepad_status(index, &state) == EMSCRIPTEN_RESULT_SUCCESS &&
                           state.connected && std::strcmp(state.mapping, "standard") == 0;
        if (!there) {
            if (pad.present) {
                PlatformEvent gone{EventType::PadGone};
                gone.pad = pad.id;
                queue(gone);
                pad = Pad{};
            }
            continue;
        }
        if (!pad.present) {
            pad = Pad{};
            pad.present = true;
            pad.id = nextPadId_++;
        }
        for (int i = 0; i < state.numButtons && i < buttonRoom; i++) {
            PadButton button;
            if (padButtonForStandard(i, button)) setHeld(pad, button, state.digitalButton[i] != 0);
        }
        if (state.numAxes > standardStickAxis) {
            const StickSide side = stickSideAfter(pad.stickSide, state.axis[standardStickAxis]);
            // A stick flung from one side to the other lets go of the first before it holds the second.
            if (side != pad.stickSide) {
                PadButton button;
                if (padButtonForSide(pad.stickSide, button)) setHeld(pad, button, false);
                if (padButtonForSide(side, button)) setHeld(pad, button, true);
                pad.stickSide = side;
            }
        }
    }
}

void WebPlatform::rumble(float strength, int milliseconds) { shakePads(std::clamp(strength, 0.0f, 1.0f), milliseconds); }

// ---- window and context ----

// The DOM's callbacks, set once for the whole run: keys go to the game whichever window it has.
bool WebPlatform::registerWindowClass() {
    if (callbacksSet_) return true;
    const char* document = EMSCRIPTEN_EVENT_TARGET_DOCUMENT;
    const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    callbacksSet_ = emscripten_set_keydown_callback(document, this, EM_TRUE, onKey) == EMSCRIPTEN_RESULT_SUCCESS &&
                    emscripten_set_keyup_callback(document, this, EM_TRUE, onKey) == EMSCRIPTEN_RESULT_SUCCESS;
    emscripten_set_blur_callback(window, this, EM_TRUE, onFocus);
    emscripten_set_focus_callback(window, this, EM_TRUE, onFocus);
    return callbacksSet_;
}

// The canvas is the window: the mouse and fingers are read on it alone. Emscripten drops a
// canvas's callbacks with its WebGL context, so each window's are set when it is shown.
static void readPointerOnCanvas(void* platform) {
    emscripten_set_mousedown_callback(canvasTarget, platform, EM_FALSE, onMouse);
    emscripten_set_mouseup_callback(canvasTarget, platform, EM_FALSE, onMouse);
    emscripten_set_mousemove_callback(canvasTarget, platform, EM_FALSE, onMouse);
    emscripten_set_mouseleave_callback(canvasTarget, platform, EM_FALSE, onMouse);
    emscripten_set_touchstart_callback(canvasTarget, platform, EM_FALSE, onTouch);
    emscripten_set_touchmove_callback(canvasTarget, platform, EM_FALSE, onTouch);
    emscripten_set_touchend_callback(canvasTarget, platform, EM_FALSE, onTouch);
    emscripten_set_touchcancel_callback(canvasTarget, platform, EM_FALSE, onTouch);
}

bool WebPlatform::unregisterWindowClass() { return true; }

// Every size fits: the page scales the canvas to the screen.
bool WebPlatform::changeDisplayMode(int, int, int) { return true; }

void WebPlatform::restoreDisplayMode() { askFullScreen(0); }

void WebPlatform::showCursor(bool visible) { setCursorShown(visible ? 1 : 0); }

bool WebPlatform::createWindow(const char* caption, int clientWidth, int clientHeight, bool fullscreen,
                               const PixelFormatRequest&) {
    showCanvas(caption, clientWidth, clientHeight);
    if (fullscreen) askFullScreen(1);
    windowMade_ = true;
    return true;
}

bool WebPlatform::destroyWindow() {
    if (!windowMade_) return false;
    windowMade_ = false;
    hideCanvas();
    return true;
}

bool WebPlatform::getDeviceContext() {
    display_ = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    return display_ != EGL_NO_DISPLAY && eglInitialize(display_, nullptr, nullptr) == EGL_TRUE;
}

bool WebPlatform::releaseDeviceContext() {
    if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
    surface_ = EGL_NO_SURFACE;
    const bool released = eglTerminate(display_) == EGL_TRUE;
    display_ = EGL_NO_DISPLAY;
    return released;
}

constexpr int trueColourChannelBits = 8;  // a 24- or 32-bit request
constexpr int highColourChannelBits = 5;  // a 16-bit request; WebGL gives 8 bits a channel anyway
constexpr int trueColourBits = 24;

bool WebPlatform::choosePixelFormat(const PixelFormatRequest& request) {
    const int channelBits = request.colourBits >= trueColourBits ? trueColourChannelBits : highColourChannelBits;
    const EGLint wanted[] = {EGL_RED_SIZE,   channelBits,       EGL_GREEN_SIZE, channelBits,
                             EGL_BLUE_SIZE,  channelBits,       EGL_DEPTH_SIZE, request.depthBits,
                             EGL_NONE};
    EGLint found = 0;
    return eglChooseConfig(display_, wanted, &config_, 1, &found) == EGL_TRUE && found == 1;
}

bool WebPlatform::setPixelFormat() {
    surface_ = eglCreateWindowSurface(display_, config_, 0, nullptr);
    return surface_ != EGL_NO_SURFACE;
}

// Emscripten's EGL makes WebGL contexts, which it names OpenGL ES 2; the fixed-function
// emulation runs on them.
constexpr EGLint webGlEsVersion = 2;

bool WebPlatform::createContext() {
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, webGlEsVersion, EGL_NONE};
    context_ = eglCreateContext(display_, config_, EGL_NO_CONTEXT, attributes);
    return context_ != EGL_NO_CONTEXT;
}

bool WebPlatform::makeContextCurrent() {
    return eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE;
}

bool WebPlatform::makeNoContextCurrent() {
    return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) == EGL_TRUE;
}

bool WebPlatform::deleteContext() {
    if (context_ == EGL_NO_CONTEXT) return false;
    const bool deleted = eglDestroyContext(display_, context_) == EGL_TRUE;
    context_ = EGL_NO_CONTEXT;
    return deleted;
}

void WebPlatform::showWindow() { readPointerOnCanvas(this); }

// ---- events ----

void WebPlatform::queue(const PlatformEvent& event) { pending_.push(event); }

void WebPlatform::postQuit(int code) {
    PlatformEvent quit{EventType::Quit};
    quit.quitCode = code;
    queue(quit);
}

// The DOM's events arrive while the game waits for a frame; the pads are read when the queue
// has run dry, once for each frame.
bool WebPlatform::pollEvent(PlatformEvent& event) {
    if (pending_.pop(event)) return true;
    readPads();
    return pending_.pop(event);
}

void WebPlatform::swapBuffers() {
    if (surface_ != EGL_NO_SURFACE) eglSwapBuffers(display_, surface_);
    waitForNextFrame();
}

// ---- clock ----

constexpr int64_t microsecondsPerSecond = 1000000;
constexpr double microsecondsPerMillisecond = 1000.0;

bool WebPlatform::counterFrequency(int64_t& stepsPerSecond) {
    stepsPerSecond = microsecondsPerSecond;
    return true;
}

int64_t WebPlatform::counter() { return int64_t(emscripten_get_now() * microsecondsPerMillisecond); }

// ---- message boxes ----

MessageAnswer WebPlatform::messageBox(const char* text, const char* caption, unsigned style) {
    // The start question is the one box that asks with a question mark, and its Yes is full
    // screen: the page asks for that inside the key or click that answers.
    const bool yesMeansFullScreen = (style & MessageYesNo) && (style & 0xF0) == MessageIconQuestion;
    boxUp = true;
    const int answer = askPage(text, caption, style, yesMeansFullScreen ? 1 : 0);
    boxUp = false;
    // The page keeps the box's key releases to itself: a key held when it came up is let go now.
    letGoOfEveryKey(this);
    if (answer == int(MessageAnswer::Yes)) return MessageAnswer::Yes;
    if (answer == int(MessageAnswer::No)) return MessageAnswer::No;
    return MessageAnswer::Ok;
}
