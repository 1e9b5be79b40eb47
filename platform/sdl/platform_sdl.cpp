// platform_sdl.cpp -- the platform services over SDL2: window, context, events, clock, message boxes
#include "platform/sdl/platform_sdl.h"

#include <SDL2/SDL.h>
#include <fcntl.h>
#ifndef _WIN32
#include <pthread.h>
#include <sys/single_threaded.h>
#endif
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/keys.h"
#include "platform/pad_mapping.h"
#include "platform/signals.h"
#include "platform/window_icon.h"
#ifdef _WIN32
#include "platform/windows/system_windows.h"
#endif

// ---- keys ----

constexpr int keyF10 = 0x79;         // a system key: never recorded
constexpr int keyNumpad0 = 0x60;
constexpr int keyMultiply = 0x6A;
constexpr int keyAdd = 0x6B;
constexpr int keySubtract = 0x6D;
constexpr int keyDecimal = 0x6E;
constexpr int keyDivide = 0x6F;

int virtualKeyFor(int sdlKeycode) {
    if (sdlKeycode >= SDLK_a && sdlKeycode <= SDLK_z) return 'A' + (sdlKeycode - SDLK_a);
    if (sdlKeycode >= SDLK_0 && sdlKeycode <= SDLK_9) return '0' + (sdlKeycode - SDLK_0);
    if (sdlKeycode >= SDLK_F1 && sdlKeycode <= SDLK_F12) return keyF1 + (sdlKeycode - SDLK_F1);
    if (sdlKeycode >= SDLK_KP_1 && sdlKeycode <= SDLK_KP_9) return keyNumpad0 + 1 + (sdlKeycode - SDLK_KP_1);
    switch (sdlKeycode) {
    case SDLK_KP_0: return keyNumpad0;
    case SDLK_KP_MULTIPLY: return keyMultiply;
    case SDLK_KP_PLUS: return keyAdd;
    case SDLK_KP_MINUS: return keySubtract;
    case SDLK_KP_PERIOD: return keyDecimal;
    case SDLK_KP_DIVIDE: return keyDivide;
    case SDLK_BACKSPACE: return keyBackspace;
    case SDLK_TAB: return keyTab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return keyReturn;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return keyShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return keyControl;
    case SDLK_PAUSE: return keyPause;
    case SDLK_CAPSLOCK: return keyCapsLock;
    case SDLK_ESCAPE: return keyEscape;
    case SDLK_SPACE: return keySpace;
    case SDLK_PAGEUP: return keyPageUp;
    case SDLK_PAGEDOWN: return keyPageDown;
    case SDLK_END: return keyEnd;
    case SDLK_HOME: return keyHome;
    case SDLK_LEFT: return keyArrowLeft;
    case SDLK_UP: return keyArrowUp;
    case SDLK_RIGHT: return keyArrowRight;
    case SDLK_DOWN: return keyArrowDown;
    case SDLK_INSERT: return keyInsert;
    case SDLK_DELETE: return keyDelete;
    default: return -1;
    }
}

// ---- the present log, for measuring frame pacing from outside ----

constexpr int presentLogRoom = 1 << 20;    // over four hours of presents at 60 Hz
constexpr int presentTextRoom = 1 << 16;   // bytes of the log's text written at a time
constexpr int presentLineRoom = 24;        // one time's digits and its newline, with room to spare
constexpr mode_t presentLogMode = 0666;    // as fopen makes a file: the umask takes its share

// The times are kept in memory and written at the end, so that a frame does no I/O. The file is
// opened at the start, and only a regular one is taken: opening a FIFO nobody reads, or writing
// to one, would wait for ever, and the end with it.
struct PresentLog {
    const char* path = nullptr;
    int file = -1;
    int count = 0;
    int64_t times[presentLogRoom];
    char text[presentTextRoom];

    bool isOpen() const { return file >= 0; }
    void note(int64_t at) {
        if (count < presentLogRoom) times[count++] = at;
    }
    bool writeText(int length) const;
    void write();
};
static PresentLog presentLog;  // the run's, opened by main(); large, so not on the stack

// The whole of text[0, length), through short writes and signals.
bool PresentLog::writeText(int length) const {
    for (int done = 0; done < length;) {
        const ssize_t wrote = ::write(file, text + done, size_t(length - done));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += int(wrote);
    }
    return true;
}

void PresentLog::write() {
    int length = 0;
    bool written = true;
    for (int i = 0; i < count && written; i++) {
        if (length > presentTextRoom - presentLineRoom) {
            written = writeText(length);
            length = 0;
        }
        const long long at = times[i];
        length = int(std::to_chars(text + length, text + presentTextRoom, at).ptr - text);
        text[length++] = '\n';
    }
    if (written) written = writeText(length);
    int error = errno;
    if (::close(file) != 0 && written) {
        written = false;
        error = errno;
    }
    file = -1;
    if (!written)
        std::fprintf(stderr, "tarvenna: could not write the present log '%s': %s\n", path, std::strerror(error));
}

bool SdlPlatform::logPresentsTo(const char* path) {
    // Without a reader a FIFO refuses a non-blocking open for writing (ENXIO) instead of waiting.
#ifdef _WIN32
    const int file = openPath(path, O_WRONLY | O_CREAT, presentLogMode);  // Windows has no FIFOs
#else
    const int file = ::open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, presentLogMode);
#endif
    if (file < 0 && errno != ENXIO) {
        std::fprintf(stderr, "tarvenna: cannot write the present log '%s': %s\n", path, std::strerror(errno));
        return false;
    }
    struct stat info;
    if (file < 0 || fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (file >= 0) ::close(file);
        std::fprintf(stderr, "tarvenna: the present log '%s' is not a regular file\n", path);
        return false;
    }
    // Emptied only now that it is known to be a file: a run that dies leaves no old times behind.
    if (ftruncate(file, 0) != 0) {
        std::fprintf(stderr, "tarvenna: cannot write the present log '%s': %s\n", path, std::strerror(errno));
        ::close(file);
        return false;
    }
    presentLog.path = path;
    presentLog.file = file;
    presentLog.count = 0;
    return true;
}

// ---- controllers ----

// SDL's axis reads -32768 to 32767; the mapping's bounds are shares of exactly this full travel.
static_assert(SDL_JOYSTICK_AXIS_MAX == stickFullTravelSteps);

// SDL names face buttons by place (south is A on an Xbox pad) once button labels are off.
bool padButtonFor(int sdlButton, PadButton& button) {
    switch (sdlButton) {
#define PAD_PLACE(pad, sdl, standard) \
    case SDL_CONTROLLER_BUTTON_##sdl: button = PadButton::pad; return true;
        PAD_PLACES(PAD_PLACE)
#undef PAD_PLACE
    default: return false;
    }
}

// The ending signals are the game's own (signals.cpp), so that they close it cleanly.
SdlPlatform::SdlPlatform() { SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); }

std::string programFolder() {
    char* base = SDL_GetBasePath();
    if (!base) return "";
    std::string folder = base;
    SDL_free(base);
    return folder;
}

SdlPlatform::~SdlPlatform() {
    if (presentLog.isOpen()) presentLog.write();
    for (Controller& controller : controllers_)
        if (controller.handle) SDL_GameControllerClose(controller.handle);
    if (controllersStarted_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlPlatform::startControllers() {
    if (controllersStarted_) return;
    // By place, not by label: south is the stroke on every make of pad.
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
    controllersStarted_ = true;
    // A subsystem someone else already started sends no plug-in events for what is there.
    for (int i = 0, count = SDL_NumJoysticks(); i < count; i++) openController(i);
}

SdlPlatform::Controller* SdlPlatform::controllerOf(SDL_JoystickID id) {
    for (Controller& controller : controllers_)
        if (controller.handle && controller.id == id) return &controller;
    return nullptr;
}

void SdlPlatform::openController(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (id < 0 || controllerOf(id)) return;  // opened at start and announced again
    for (Controller& controller : controllers_) {
        if (controller.handle) continue;
        controller.handle = SDL_GameControllerOpen(deviceIndex);
        controller.id = id;
        controller.stickSide = StickSide::None;
        return;
    }
}

void SdlPlatform::rumble(float strength, int milliseconds) {
    constexpr float fullMotor = 0xFFFF;
    const auto motor = Uint16(std::clamp(strength, 0.0f, 1.0f) * fullMotor);
    for (Controller& controller : controllers_)
        if (controller.handle) SDL_GameControllerRumble(controller.handle, motor, motor, Uint32(milliseconds));
}

void SdlPlatform::queuePad(EventType type, SDL_JoystickID pad, PadButton button) {
    PlatformEvent event{type};
    event.pad = int(pad);
    event.button = button;
    queue(event);
}

// A stick flung from one side to the other lets go of the first before it holds the second.
void SdlPlatform::moveStick(Controller& controller, int axisValue) {
    const StickSide side = stickSideAfter(controller.stickSide, double(axisValue) / SDL_JOYSTICK_AXIS_MAX);
    if (side == controller.stickSide) return;
    PadButton button;
    if (padButtonForSide(controller.stickSide, button)) queuePad(EventType::PadUp, controller.id, button);
    if (padButtonForSide(side, button)) queuePad(EventType::PadDown, controller.id, button);
    controller.stickSide = side;
}

bool SdlPlatform::translateController(const SDL_Event& sdl) {
    switch (sdl.type) {
    case SDL_CONTROLLERDEVICEADDED: openController(sdl.cdevice.which); return true;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (Controller* controller = controllerOf(sdl.cdevice.which)) {
            SDL_GameControllerClose(controller->handle);
            *controller = Controller{};
            PlatformEvent gone{EventType::PadGone};
            gone.pad = int(sdl.cdevice.which);
            queue(gone);
        }
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        PadButton button;
        if (controllerOf(sdl.cbutton.which) && padButtonFor(sdl.cbutton.button, button))
            queuePad(sdl.type == SDL_CONTROLLERBUTTONDOWN ? EventType::PadDown : EventType::PadUp, sdl.cbutton.which,
                     button);
        return true;
    }
    case SDL_CONTROLLERAXISMOTION:
        if (sdl.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
            if (Controller* controller = controllerOf(sdl.caxis.which)) moveStick(*controller, sdl.caxis.value);
        return true;
    default: return false;
    }
}

// ---- window and context ----

// The drivers that show nothing are for tests and tools that ask for them by name; a player
// without a display should hear why the game stopped, not get an invisible game.
static bool videoDriverUsable() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return false;
    bool invisible = SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    return !invisible || (asked && SDL_strcasecmp(asked, driver) == 0);
}

// SDL's reason for the step that just failed, beside the game's own message: the box says what
// the game could not do, the terminal says why.
static bool failed(const char* step) {
    std::fprintf(stderr, "tarvenna: %s: %s\n", step, SDL_GetError());
    return false;
}

// On Wayland, SDL before 2.28 hides a window's libdecor frame when it destroys the window but never
// frees it: the frame's toplevel lives on with the freed window as its listener's data, and the
// configure the compositor sends it when the window F1 makes takes the focus crashes the game.
// Plain xdg toplevels, which SDL makes without libdecor, go with their window. The cost: no title
// bar where the compositor draws none of its own (GNOME, weston); KDE, sway and the like decorate
// plain toplevels themselves. Overriding, so that a variable asking for libdecor cannot bring the
// crash back; X11 never reads this hint.
static void keepDestroyedWindowsGone() {
    SDL_version linked;
    SDL_GetVersion(&linked);
    if (SDL_VERSIONNUM(linked.major, linked.minor, linked.patch) < SDL_VERSIONNUM(2, 28, 0))
        SDL_SetHintWithPriority(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0", SDL_HINT_OVERRIDE);
}

#ifndef _WIN32
// SDL's X11 video start and its X11 message boxes take the locale from the environment
// (setlocale(LC_ALL, "")) for their X work, and a UTF-8 locale costs the start 65-100 ms there:
// XOpenIM parses the locale's 5 700-line Compose table, and the box's child loads a font set for
// every charset of the locale from the X server. The C locale does neither, and changes nothing
// the game shows or reads: the boxes' texts are ASCII, and the game's keys are SDL's key codes,
// which come from the keyboard map, not from the input method (it reads no text input, the one
// thing the input method's locale decides: what a Compose or dead-key sequence makes). LC_ALL is
// the variable every reader looks at first, so it is the one set.
constexpr const char* localeVariable = "LC_ALL";
constexpr const char* plainLocale = "C";

// LC_ALL and the process's locale are C while this lives, and then as they were, LC_ALL unset
// again if it was. It changes the environment, which is safe only while no other thread can read
// it: for SDL's video start, which comes before the sound's threads.
class PlainLocale {
public:
    PlainLocale() {
        const char* variable = std::getenv(localeVariable);
        hadVariable_ = variable != nullptr;
        if (hadVariable_) variable_ = variable;
        const char* locale = std::setlocale(LC_ALL, nullptr);
        if (locale) locale_ = locale;
        setenv(localeVariable, plainLocale, 1);
        std::setlocale(LC_ALL, plainLocale);
    }
    ~PlainLocale() {
        if (hadVariable_) setenv(localeVariable, variable_.c_str(), 1);
        else unsetenv(localeVariable);
        if (!locale_.empty()) std::setlocale(LC_ALL, locale_.c_str());
    }
    PlainLocale(const PlainLocale&) = delete;
    PlainLocale& operator=(const PlainLocale&) = delete;

private:
    bool hadVariable_ = false;
    std::string variable_;
    std::string locale_;  // as setlocale names it, which setlocale takes back
};

// SDL's X11 message box is drawn by a child it forks, while the game's thread only waits for the
// answer. Two things ride on that fork, each switched on only for a box's:
//
// In the child, as it starts, the C locale is set in its own environment; the game's is never
// touched, as a later box may come while the sound's threads run.
//
// In the parent, once per run and before the first window, the game's thread loads the OpenGL
// library while the child draws the start question: libGL, the driver (Mesa's with LLVM) and its
// screen, which SDL_CreateWindow would otherwise load after the answer, 80 ms of the start. The
// window then takes a reference of its own, and the early one is given back, so that the library
// comes and goes with the windows as before. It is the game's thread, so it must be the fork of
// the game's thread: a fork on another thread while the box is open does not load it. And only
// while the game has never had a second thread: glibc then runs the fork's handlers holding no
// lock, so that a driver which registers fork handlers of its own as it loads cannot deadlock.
static std::atomic<bool> boxForking{false};
static std::atomic<bool> glLoadWanted{false};
static pthread_t glLoadingThread;  // the game's thread, set before glLoadWanted
static bool glLoadTried = false;   // once per run, and never after the first window
static bool glLoadedEarly = false;

static void plainLocaleInBoxChild() {
    if (boxForking.load(std::memory_order_relaxed)) setenv(localeVariable, plainLocale, 1);
}

static void loadGlBesideBox() {
    if (!glLoadWanted.exchange(false, std::memory_order_acquire)) return;
    if (pthread_equal(pthread_self(), glLoadingThread)) glLoadedEarly = SDL_GL_LoadLibrary(nullptr) == 0;
}

static bool boxForkHandled() {
    static const bool handled = pthread_atfork(nullptr, loadGlBesideBox, plainLocaleInBoxChild) == 0;
    return handled;
}

// The window holds the library now (or failed, and let go of its own).
static void giveBackEarlyGl() {
    glLoadTried = true;
    if (glLoadedEarly) SDL_GL_UnloadLibrary();
    glLoadedEarly = false;
}
#else
// Windows' video takes nothing from the environment's locale, and its boxes are drawn by the
// game's own thread: nothing rides on a box there.
struct PlainLocale {
    PlainLocale() {}
};
static void giveBackEarlyGl() {}
#endif

// One display connection from the first message box to the end of the run. Started and stopped
// around a box, the connection would end between the start question and the window: an X server
// that has lost its last client resets, and a window made while it does so fails to connect.
bool SdlPlatform::startVideo() {
    if (!videoStarted_) {
        keepDestroyedWindowsGone();  // before the video starts: Wayland reads it then
        const PlainLocale plain;
        videoStarted_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    return videoStarted_;
}

bool SdlPlatform::registerWindowClass() {
    if (!startVideo()) return failed("SDL_InitSubSystem(SDL_INIT_VIDEO)");
    if (!videoDriverUsable()) {
        std::fprintf(stderr, "tarvenna: no display to draw on (SDL found only its \"%s\" video driver)\n",
                     SDL_GetCurrentVideoDriver());
        return false;
    }
    startControllers();
    return true;
}

// SDL's video stays up for the whole run: stopping it at the full-screen toggle would throw away
// queued key releases, and a key held across the toggle would then stay down for good.
bool SdlPlatform::unregisterWindowClass() { return true; }

// A size counts when the display offers it at a depth of 16 bits or more: the depth is the
// display's, which an X server cannot change, so the colour bits asked for do not narrow it.
// Only that exact size: SDL_GetClosestDisplayMode would offer a larger one.
constexpr int leastModeBits = 16;

int displayModeFor(const SDL_DisplayMode* modes, int count, int width, int height) {
    for (int i = 0; i < count; i++)  // SDL lists the deepest and fastest of a size first
        if (modes[i].w == width && modes[i].h == height && int(SDL_BITSPERPIXEL(modes[i].format)) >= leastModeBits)
            return i;
    return -1;
}

bool SdlPlatform::changeDisplayMode(int width, int height, int) {
    modeWanted_ = false;
    constexpr int listedRoom = 256;  // far more than a display lists
    SDL_DisplayMode modes[listedRoom];
    int count = 0;
    for (int i = 0, listed = SDL_GetNumDisplayModes(0); i < listed && count < listedRoom; i++)
        if (SDL_GetDisplayMode(0, i, &modes[count]) == 0) count++;
    const int found = displayModeFor(modes, count, width, height);
    if (found < 0) return false;
    mode_ = modes[found];
    modeWanted_ = true;
    return true;
}

void SdlPlatform::restoreDisplayMode() {
    if (window_) SDL_SetWindowFullscreen(window_, 0);
    modeWanted_ = false;
}

void SdlPlatform::showCursor(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

constexpr int trueColourChannelBits = 8;  // a 24- or 32-bit request: 8 bits each of red, green, blue
constexpr int highColourChannelBits = 5;  // a 16-bit request
constexpr int trueColourBits = 24;

static int channelBitsFor(int colourBits) {
    return colourBits >= trueColourBits ? trueColourChannelBits : highColourChannelBits;
}

// SDL fixes a window's pixel format when it creates the window, so the request is set up then;
// choosePixelFormat sets the same request again for the context it is about to make.
static bool requestPixelFormat(const PixelFormatRequest& request) {
    int channelBits = channelBitsFor(request.colourBits);
    return SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY) == 0 &&
           SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channelBits) == 0 &&
           SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, channelBits) == 0 &&
           SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channelBits) == 0 &&
           SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, request.depthBits) == 0 &&
           SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, request.doubleBuffer ? 1 : 0) == 0;
}

constexpr int tgaHeaderBytes = 18;
constexpr unsigned char tgaPlain = 2;
// Descriptor bits; the icon is stored bottom row first, each row left to right, with no ID field
// or colour map before its pixels.
constexpr unsigned char tgaTopRowFirst = 0x20;
constexpr unsigned char tgaRightToLeft = 0x10;
constexpr int iconSide = 64;
constexpr int iconBytesPerPixel = 4;

// The compiled-in icon on the window. SDL wants its rows top-down; the file stores them bottom-up.
static void setWindowIcon(SDL_Window* window) {
    constexpr int rowBytes = iconSide * iconBytesPerPixel;
    static unsigned char pixels[iconSide * rowBytes];
    const unsigned char* tga = windowIconTga;
    const bool expected = windowIconTgaSize >= tgaHeaderBytes + sizeof pixels && tga[0] == 0 && tga[1] == 0 &&
                          tga[2] == tgaPlain &&
                          (tga[12] | tga[13] << 8) == iconSide && (tga[14] | tga[15] << 8) == iconSide &&
                          tga[16] == iconBytesPerPixel * 8 && (tga[17] & (tgaTopRowFirst | tgaRightToLeft)) == 0;
    if (!expected) return;
    for (int row = 0; row < iconSide; row++)
        std::memcpy(pixels + row * rowBytes, tga + tgaHeaderBytes + (iconSide - 1 - row) * rowBytes, rowBytes);
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels, iconSide, iconSide, iconBytesPerPixel * 8,
                                                           rowBytes, SDL_PIXELFORMAT_BGRA32);
    if (!icon) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

bool SdlPlatform::createWindow(const char* caption, int clientWidth, int clientHeight, bool fullscreen,
                               const PixelFormatRequest& format) {
    SDL_GL_ResetAttributes();
    if (!requestPixelFormat(format)) return failed("SDL_GL_SetAttribute");

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    if (fullscreen) flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_FULLSCREEN;
    window_ = SDL_CreateWindow(caption, 0, 0, clientWidth, clientHeight, flags);
    giveBackEarlyGl();
    if (!window_) return failed("SDL_CreateWindow");
    setWindowIcon(window_);
    // The window takes the display to its mode when it is shown, and gives it back when it leaves
    // full screen or is destroyed.
    if (fullscreen && modeWanted_ && SDL_SetWindowDisplayMode(window_, &mode_) != 0) {
        failed("SDL_SetWindowDisplayMode");
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return false;
    }
    return true;
}

bool SdlPlatform::destroyWindow() {
    if (!window_) return false;
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    return true;
}

bool SdlPlatform::getDeviceContext() {
    if (!window_) return false;
    return SDL_GL_LoadLibrary(nullptr) == 0 || failed("SDL_GL_LoadLibrary");
}

bool SdlPlatform::releaseDeviceContext() {
    SDL_GL_UnloadLibrary();
    return true;
}

bool SdlPlatform::choosePixelFormat(const PixelFormatRequest& request) {
    return requestPixelFormat(request) || failed("SDL_GL_SetAttribute");
}

bool SdlPlatform::setPixelFormat() { return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_OPENGL) != 0; }

bool SdlPlatform::createContext() {
    context_ = SDL_GL_CreateContext(window_);
    return context_ != nullptr || failed("SDL_GL_CreateContext");
}

// Whatever the display says it refreshes at, or 0 when it does not say.
static int refreshRateOf(SDL_Window* window) {
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
    return mode.refresh_rate;
}

static int64_t monotonicNow() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * nanosecondsPerSecond + now.tv_nsec;
}

bool SdlPlatform::makeContextCurrent() {
    if (SDL_GL_MakeCurrent(window_, context_) != 0) return failed("SDL_GL_MakeCurrent");
    SDL_GL_SetSwapInterval(1);  // vsync where the driver offers it; the game runs the same without
    if (pacing_) pacer_.start(refreshRateOf(window_), monotonicNow());
    return true;
}

bool SdlPlatform::makeNoContextCurrent() {
    return SDL_GL_MakeCurrent(window_, nullptr) == 0 || failed("SDL_GL_MakeCurrent");
}

bool SdlPlatform::deleteContext() {
    if (!context_) return false;
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
    return true;
}

void SdlPlatform::showWindow() {
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
}

// ---- events ----

// One SDL event makes at most two of ours, and they are handed out before the next is read.
void SdlPlatform::queue(const PlatformEvent& event) { pending_.push(event); }

void SdlPlatform::postQuit(int code) {
    PlatformEvent quit{EventType::Quit};
    quit.quitCode = code;
    queue(quit);
}

bool SdlPlatform::pollEvent(PlatformEvent& event) {
    SDL_Event sdl;
    while (pending_.empty() && SDL_PollEvent(&sdl)) {
        switch (sdl.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            int key = virtualKeyFor(sdl.key.keysym.sym);
            if (key < 0 || key == keyF10) break;
            bool down = sdl.type == SDL_KEYDOWN;
            // Keys held with Alt are the system's; a release always gets through, so no flag sticks.
            if (down && (sdl.key.keysym.mod & KMOD_ALT)) break;
            PlatformEvent keyEvent{down ? EventType::KeyDown : EventType::KeyUp};
            keyEvent.key = key;
            queue(keyEvent);
            break;
        }
        case SDL_WINDOWEVENT:
            // What happened to a window the toggle has already destroyed says nothing of this one.
            if (!window_ || sdl.window.windowID != SDL_GetWindowID(window_)) break;
            switch (sdl.window.event) {
            case SDL_WINDOWEVENT_MINIMIZED: {
                queue({EventType::Minimized});
                PlatformEvent size{EventType::Resized};  // a minimised window has no client area
                queue(size);
                break;
            }
            case SDL_WINDOWEVENT_RESTORED: {
                queue({EventType::Restored});
                PlatformEvent size{EventType::Resized};
                SDL_GetWindowSize(window_, &size.width, &size.height);
                queue(size);
                break;
            }
            case SDL_WINDOWEVENT_SIZE_CHANGED: {
                PlatformEvent size{EventType::Resized};
                size.width = sdl.window.data1;
                size.height = sdl.window.data2;
                queue(size);
                break;
            }
            case SDL_WINDOWEVENT_CLOSE: queue({EventType::CloseRequested}); break;
            case SDL_WINDOWEVENT_FOCUS_LOST: queue({EventType::FocusLost}); break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: queue({EventType::FocusGained}); break;
            default: break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: translatePointer(sdl); break;
        case SDL_QUIT: queue({EventType::CloseRequested}); break;
        default: translateController(sdl); break;
        }
    }
    return pending_.pop(event);
}

bool SdlPlatform::ourWindow(Uint32 windowId) const { return window_ && windowId == SDL_GetWindowID(window_); }

// The left button, and fingers. SDL also makes mouse events of fingers (SDL_TOUCH_MOUSEID) and,
// where asked, fingers of the mouse (SDL_MOUSE_TOUCHID): each touch and click comes once, as what
// it is. A finger's place comes as a share of the window, which the window's size makes pixels.
void SdlPlatform::translatePointer(const SDL_Event& sdl) {
    PlatformEvent event{EventType::PointerMove};
    switch (sdl.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (sdl.button.which == SDL_TOUCH_MOUSEID || sdl.button.button != SDL_BUTTON_LEFT ||
            !ourWindow(sdl.button.windowID))
            return;
        event.type = sdl.type == SDL_MOUSEBUTTONDOWN ? EventType::PointerDown : EventType::PointerUp;
        event.x = float(sdl.button.x);
        event.y = float(sdl.button.y);
        break;
    case SDL_MOUSEMOTION:
        if (sdl.motion.which == SDL_TOUCH_MOUSEID || !(sdl.motion.state & SDL_BUTTON_LMASK) ||
            !ourWindow(sdl.motion.windowID))
            return;
        event.x = float(sdl.motion.x);
        event.y = float(sdl.motion.y);
        break;
    default: {  // a finger
        const SDL_TouchFingerEvent& finger = sdl.tfinger;
        // Touch screens that know no window (windowID 0) are taken to touch the game's.
        if (finger.touchId == SDL_MOUSE_TOUCHID || !window_ || (finger.windowID != 0 && !ourWindow(finger.windowID)))
            return;
        if (sdl.type == SDL_FINGERDOWN) event.type = EventType::PointerDown;
        if (sdl.type == SDL_FINGERUP) event.type = EventType::PointerUp;
        int width = 0, height = 0;
        SDL_GetWindowSize(window_, &width, &height);
        event.x = finger.x * float(width);
        event.y = finger.y * float(height);
        event.pointer = int64_t(finger.fingerId);
        event.touch = true;
        queue(event);
        return;
    }
    }
    event.pointer = mousePointer;
    queue(event);
}

// Where the driver's swap does not wait for the display, the swap waits out the rest of the
// display's refresh interval itself, asleep: the loop above never sleeps, and the frame clock
// reads the time as it passed.
void SdlPlatform::swapBuffers() {
    if (!window_) return;
    SDL_GL_SwapWindow(window_);
    if (presentLog.isOpen()) presentLog.note(monotonicNow());
    if (!pacing_) return;
    const int64_t until = pacer_.afterSwap(monotonicNow());
    if (until == 0) return;
#ifdef _WIN32
    sleepUntilMonotonic(until);
#else
    const timespec due = {time_t(until / nanosecondsPerSecond), long(until % nanosecondsPerSecond)};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);  // a signal may end it early
#endif
}

void SdlPlatform::setPacing(bool on) { pacing_ = on; }

// ---- clock ----

bool SdlPlatform::counterFrequency(int64_t& stepsPerSecond) {
    stepsPerSecond = int64_t(SDL_GetPerformanceFrequency());
    return stepsPerSecond != 0;
}

int64_t SdlPlatform::counter() { return int64_t(SDL_GetPerformanceCounter()); }

// ---- message boxes ----

MessageAnswer SdlPlatform::messageBox(const char* text, const char* caption, unsigned style) {
    const Uint32 returnKey = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    const Uint32 escapeKey = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    bool question = (style & MessageYesNo) != 0;
    const SDL_MessageBoxButtonData yesNo[] = {{escapeKey, int(MessageAnswer::No), "No"},
                                              {returnKey, int(MessageAnswer::Yes), "Yes"}};
    const SDL_MessageBoxButtonData ok[] = {{returnKey | escapeKey, int(MessageAnswer::Ok), "OK"}};

    Uint32 flags = 0;
    unsigned icon = style & 0xF0;
    if (icon == MessageIconStop) flags = SDL_MESSAGEBOX_ERROR;
    else if (icon == MessageIconExclamation) flags = SDL_MESSAGEBOX_WARNING;
    else if (icon == MessageIconInformation || icon == MessageIconQuestion) flags = SDL_MESSAGEBOX_INFORMATION;

    SDL_MessageBoxData box = {};
    box.flags = flags;
    box.window = nullptr;  // no owner: the box stands on its own, also before any window
    box.title = caption;
    box.message = text;
    box.numbuttons = question ? 2 : 1;
    box.buttons = question ? yesNo : ok;

    // The box goes through the running video driver, started for it if need be and kept for the
    // window. Without one, SDL would try other routes (a helper program, a second display
    // connection) that can race or block; a display that cannot be opened, or one that draws
    // nothing, gets no box at all.
    const bool videoUp = startVideo();
    const char* driver = videoUp ? SDL_GetCurrentVideoDriver() : nullptr;
#ifdef _WIN32
    // MessageBoxW underneath, on the game's thread.
    const bool canShow = driver && SDL_strcmp(driver, "windows") == 0;
#else
    bool canShow = driver && (SDL_strcmp(driver, "x11") == 0 || SDL_strcmp(driver, "wayland") == 0);
    const bool forkHandled = canShow && SDL_strcmp(driver, "x11") == 0 && boxForkHandled();
    boxForking.store(forkHandled, std::memory_order_relaxed);
    if (forkHandled && !glLoadTried && __libc_single_threaded) {
        glLoadTried = true;
        glLoadingThread = pthread_self();
        glLoadWanted.store(true, std::memory_order_release);
    }
#endif
    int pressed = -1;
    int shown = canShow ? SDL_ShowMessageBox(&box, &pressed) : -1;
#ifndef _WIN32
    boxForking.store(false, std::memory_order_relaxed);
    glLoadWanted.store(false, std::memory_order_relaxed);
#endif
    if (shown != 0 && !endSignalled()) {  // a box ended by a signal needs no word on the terminal
        // No message box can be shown: say it where a terminal user sees it.
        std::fprintf(stderr, "%s: %s\n", caption, text);
        return question ? MessageAnswer::No : MessageAnswer::Ok;
    }
    return pressed < 0 ? MessageAnswer::Ok : MessageAnswer(pressed);  // closed without a button
}
