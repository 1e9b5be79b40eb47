// wayland_test.cpp -- the full-screen toggle on a native Wayland display: weston nested in Xvfb
//
// The game's own loop and SDL platform run in a child process on SDL's wayland driver, with
// weston's x11 backend as the compositor (its headless backend has no seat, and SDL 2.26 does not
// start without one). Keys are SDL events posted to the queue, as a player's would arrive there.
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "additions/screen_keys.h"
#include "app/loop.h"
#include "app/window.h"
#include "flow/states.h"
#include "platform/sdl/platform_sdl.h"
#include "support/child.h"
#include "support/game_driver.h"
#include "support/gl_context.h"

namespace {

using Clock = std::chrono::steady_clock;

// Guards against a hang only: a start takes well under a second, and a window a few frames.
constexpr auto startDeadline = std::chrono::seconds(60);
constexpr auto windowDeadline = std::chrono::seconds(60);
constexpr unsigned childHangSeconds = 240;  // the whole scenario, under the test's own timeout

constexpr int outputWidth = 1024;
constexpr int outputHeight = 768;
constexpr const char* socketName = "wayland-tarvenna";

bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

// Starts a program with its output into logPath (or nowhere), its environment changed by env (an
// empty value unsets the variable) and keepFd left open. Everything it needs is made before the fork.
pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::pair<std::string, std::string>>& env,
            const std::string& logPath, int keepFd = -1) {
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; variable++) {
        const std::string entry = *variable;
        bool changed = false;
        for (const auto& change : env)
            changed = changed || entry.compare(0, change.first.size() + 1, change.first + "=") == 0;
        if (!changed) environment.push_back(entry);
    }
    for (const auto& [name, value] : env)
        if (!value.empty()) environment.push_back(name + "=" + value);
    std::vector<char*> argv, envp;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const char* logFile = logPath.empty() ? "/dev/null" : logPath.c_str();

    const pid_t child = fork();
    if (child != 0) return child;
    const int log = open(logFile, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int nothing = open("/dev/null", O_RDONLY);
    if (log >= 0) {
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
    }
    if (nothing >= 0) dup2(nothing, STDIN_FILENO);
    for (int fd = STDERR_FILENO + 1; fd < 1024; fd++)
        if (fd != keepFd) close(fd);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
}

void stopProcess(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

bool exited(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == pid; }

// A private X server with weston on it, in a runtime folder of its own.
class Compositor {
public:
    bool start(std::string& why) {
        char folder[] = "/tmp/tarvenna-wayland-XXXXXX";  // mkdtemp makes it 0700, as Wayland wants
        if (!mkdtemp(folder)) return fail(why, "no runtime folder");
        runtimeDir_ = folder;
        if (!startX(why)) return false;
        const std::vector<std::string> arguments = {
            "weston", "--backend=x11-backend.so", "--use-pixman", "--no-config", "--idle-time=0",
            "--socket=" + std::string(socketName), "--width=" + std::to_string(outputWidth),
            "--height=" + std::to_string(outputHeight)};
        weston_ = spawn(arguments, {{"DISPLAY", display_}, {"XDG_RUNTIME_DIR", runtimeDir_}, {"WAYLAND_DISPLAY", ""},
                                    {"WAYLAND_SOCKET", ""}},
                        logPath());
        // Ready when its socket takes a connection.
        const std::string socketPath = runtimeDir_ + "/" + socketName;
        for (const auto end = Clock::now() + startDeadline; !accepts(socketPath);) {
            if (exited(weston_)) {
                weston_ = -1;
                return fail(why, "weston ended at its start:\n" + log());
            }
            if (Clock::now() > end) return fail(why, "weston took no connection:\n" + log());
            usleep(20000);
        }
        return true;
    }

    void stop() {
        stopProcess(weston_);
        stopProcess(xvfb_);
        std::error_code ignored;
        if (!runtimeDir_.empty()) std::filesystem::remove_all(runtimeDir_, ignored);
        runtimeDir_.clear();
    }

    const std::string& runtimeDir() const { return runtimeDir_; }
    std::string log() const {
        std::ifstream file(logPath());
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    static bool fail(std::string& why, const std::string& text) {
        why = text;
        return false;
    }

    std::string logPath() const { return runtimeDir_ + "/weston.log"; }

    // Xvfb picks its own display number and writes it to the pipe.
    bool startX(std::string& why) {
        int channel[2];
        if (pipe(channel) != 0) return fail(why, "no pipe");
        xvfb_ = spawn({"Xvfb", "-displayfd", std::to_string(channel[1]), "-screen", "0",
                       std::to_string(outputWidth) + "x" + std::to_string(outputHeight) + "x24", "-nolisten", "tcp",
                       "-noreset"},
                      {}, "", channel[1]);
        close(channel[1]);
        std::string number;
        pollfd reader = {channel[0], POLLIN, 0};
        const auto end = Clock::now() + startDeadline;
        while (number.empty() || number.back() != '\n') {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            char part[16];
            const ssize_t got = left > 0 && poll(&reader, 1, int(left)) > 0 ? read(channel[0], part, sizeof part) : 0;
            if (got <= 0) break;
            number.append(part, size_t(got));
        }
        close(channel[0]);
        if (number.empty() || number.back() != '\n') return fail(why, "Xvfb did not start");
        number.pop_back();
        display_ = ":" + number;
        return true;
    }

    static bool accepts(const std::string& path) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        return connected;
    }

    std::string runtimeDir_;
    std::string display_;
    pid_t xvfb_ = -1;
    pid_t weston_ = -1;
};

// The real SDL platform, with the message boxes answered here (SDL would run zenity for them on
// Wayland, if it is installed) and the frame the game drew read back before it is presented.
class WaylandPlatform : public SdlPlatform {
public:
    MessageAnswer answer = MessageAnswer::No;
    std::vector<std::string> messages;
    bool readNextFrame = false;
    int frameWidth = 0, frameHeight = 0;
    std::vector<uint8_t> frame;
    int swaps = 0;

    MessageAnswer messageBox(const char* text, const char* caption, unsigned style) override {
        messages.push_back(std::string(caption) + ": " + text);
        return (style & MessageYesNo) ? answer : MessageAnswer::Ok;
    }

    void swapBuffers() override {
        if (readNextFrame) {
            GLint view[4] = {};
            glGetIntegerv(GL_VIEWPORT, view);
            frameWidth = view[2];
            frameHeight = view[3];
            frame = readTestPixels(frameWidth, frameHeight);
            readNextFrame = false;
        }
        swaps++;
        SdlPlatform::swapBuffers();
    }
};

void postKey(Uint32 type, SDL_Keycode key, SDL_Window* window) {
    SDL_Event event = {};
    event.type = type;
    event.key.windowID = window ? SDL_GetWindowID(window) : 0;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    SDL_PushEvent(&event);
}

// Whether a frame is the menu: the menu picture stretched over it, away from the buttons (which
// sit in one column in the middle, in the 640 x 480 frame units the screens are laid out in).
bool showsMenu(const WaylandPlatform& platform) {
    static Picture menu;
    static const bool loaded = menu.load("Data/menu.tga");
    if (!loaded || platform.frame.empty()) return false;
    constexpr float units = 640.0f, unitsUp = 480.0f;
    constexpr float buttonsLeft = 230, buttonsRight = 410, buttonsBottom = 70, buttonsTop = 310;
    constexpr float slack = 8.0f;  // 8 bits a channel, filtered as the offscreen tests see it
    int samples = 0, wrong = 0;
    for (int y = 5; y < platform.frameHeight - 2; y += 11)
        for (int x = 6; x < platform.frameWidth - 2; x += 13) {
            const float u = (float(x) + 0.5f) * units / float(platform.frameWidth);
            const float v = (float(y) + 0.5f) * unitsUp / float(platform.frameHeight);
            if (u > buttonsLeft && u < buttonsRight && v > buttonsBottom && v < buttonsTop) continue;
            // The keys the additions add at the picture's foot are theirs, not the picture's.
            bool overAddedKey = false;
            for (const AddedKey& key : addedKeysOver(GameState::Menu)) {
                const AtlasRect rect = captionRect(key.caption);
                overAddedKey = overAddedKey || (u > key.left - slack && u < key.left + rect.width + slack &&
                                                v > unitsUp - key.top - rect.height - slack && v < unitsUp - key.top + slack);
            }
            if (overAddedKey) continue;
            const Colour wanted = blendOver(menu.sample(u / units, v / unitsUp), 1.0f, black);
            samples++;
            if (colourDistance(pixelOf(platform.frame, platform.frameWidth, x, y), wanted) > slack) wrong++;
        }
    return samples > 1000 && wrong == 0;
}

// Passes until the window has the keyboard and has shown a few frames since, and the menu was the
// last of them. What it saw, or why it stopped.
std::string settledWindow(WaylandPlatform& platform) {
    constexpr int framesAfterFocus = 10;  // configures the compositor sent with the focus are read by then
    int focusedAt = -1;
    for (const auto end = Clock::now() + windowDeadline; Clock::now() < end;) {
        SDL_Window* window = platform.window();
        if (!window) return "no window";
        const Uint32 flags = SDL_GetWindowFlags(window);
        if (focusedAt < 0 && (flags & SDL_WINDOW_INPUT_FOCUS)) focusedAt = platform.swaps;
        if (focusedAt >= 0 && platform.swaps == focusedAt + framesAfterFocus) platform.readNextFrame = true;
        if (focusedAt >= 0 && platform.swaps > focusedAt + framesAfterFocus) {
            int width = 0, height = 0;
            SDL_GL_GetDrawableSize(window, &width, &height);
            std::string seen = (flags & SDL_WINDOW_FULLSCREEN) ? "full screen " : "window ";
            seen += std::to_string(width) + "x" + std::to_string(height);
            if (platform.frameWidth != width || platform.frameHeight != height) seen += " with a view of another size";
            if (gameState != GameState::Menu) seen += " off the menu";
            seen += showsMenu(platform) ? " showing the menu" : " not showing the menu";
            return seen;
        }
        if (!runPass()) return "the loop ended (exit code " + std::to_string(loopExitCode()) + ")";
    }
    return focusedAt < 0 ? "never had the keyboard" : "stopped presenting frames";
}

struct Scenario {
    bool startFullScreen;
    const char* libdecorWish;  // the player's SDL_VIDEO_WAYLAND_ALLOW_LIBDECOR, or none
    int toggles;
};

// The game started on the compositor, F1 pressed and released run.toggles times, then Escape: one
// line for each window it made, and how it ended.
std::string playOnWayland(const Compositor& compositor, const Scenario& run) {
    alarm(childHangSeconds);
    setenv("SDL_VIDEODRIVER", "wayland", 1);
    setenv("XDG_RUNTIME_DIR", compositor.runtimeDir().c_str(), 1);
    setenv("WAYLAND_DISPLAY", socketName, 1);
    unsetenv("DISPLAY");  // nothing may reach the X server under the compositor
    if (run.libdecorWish) setenv("SDL_VIDEO_WAYLAND_ALLOW_LIBDECOR", run.libdecorWish, 1);

    WaylandPlatform platform;
    platform.answer = run.startFullScreen ? MessageAnswer::Yes : MessageAnswer::No;
    std::string report;
    const bool started = startGameOn(platform);
    for (const std::string& message : platform.messages) report += "box " + message + "\n";
    if (!started) return report + "no first window";
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "wayland") != 0) return report + "video driver " + (driver ? driver : "none");
    report += settledWindow(platform) + "\n";

    for (int i = 0; i < run.toggles; i++) {
        // By its id, which SDL never gives again: a new window may well lie where the old one did.
        SDL_Window* before = platform.window();
        const Uint32 beforeId = SDL_GetWindowID(before);
        postKey(SDL_KEYDOWN, SDLK_F1, before);
        bool toggled = false;
        for (const auto end = Clock::now() + windowDeadline; !toggled && Clock::now() < end;) {
            if (!runPass()) return report + "the loop ended at F1";
            toggled = platform.window() && SDL_GetWindowID(platform.window()) != beforeId;
        }
        if (!toggled) return report + "F1 made no new window";
        postKey(SDL_KEYUP, SDLK_F1, platform.window());
        report += settledWindow(platform) + "\n";
    }

    postKey(SDL_KEYDOWN, SDLK_ESCAPE, platform.window());
    bool ended = false;
    for (const auto end = Clock::now() + windowDeadline; !ended && Clock::now() < end;) ended = !runPass();
    if (!ended) return report + "Escape did not end the loop";
    report += "ended with " + std::to_string(loopExitCode()) + (platform.window() ? ", a window left" : "");
    for (size_t i = 1; i < platform.messages.size(); i++) report += "\nbox " + platform.messages[i];
    return report;
}

std::string expectedReport(const Scenario& run) {
    std::string report = "box Start FullScreen?: Would You Like To Run In Fullscreen Mode?\n";
    bool fullScreen = run.startFullScreen;
    for (int i = 0; i <= run.toggles; i++) {
        const char* size = i == 0 ? "800x600" : "640x480";
        report += std::string(fullScreen ? "full screen " : "window ") + size + " showing the menu\n";
        fullScreen = !fullScreen;
    }
    return report + "ended with 0";
}

class NativeWayland : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!onPath("weston")) {
            missing_ = "weston is not installed (Debian package weston)";
            return;
        }
        if (!onPath("Xvfb")) {
            missing_ = "Xvfb is not installed (Debian package xvfb)";
            return;
        }
        compositor_ = new Compositor;
        if (!compositor_->start(startFailure_)) {
            compositor_->stop();
            delete compositor_;
            compositor_ = nullptr;
        }
    }

    static void TearDownTestSuite() {
        if (compositor_) compositor_->stop();
        delete compositor_;
        compositor_ = nullptr;
    }

    void SetUp() override {
        if (!missing_.empty()) GTEST_SKIP() << "no native Wayland display to test on: " << missing_;
        ASSERT_NE(compositor_, nullptr) << startFailure_;
    }

    void expectSurvives(const Scenario& run) {
        const std::string report = reportFromChild([&] { return playOnWayland(*compositor_, run); });
        EXPECT_EQ(report, expectedReport(run)) << "weston's log:\n" << compositor_->log();
    }

    static inline Compositor* compositor_ = nullptr;
    static inline std::string missing_;
    static inline std::string startFailure_;
};

// Every F1 destroys the window and makes another; the compositor's next word to the destroyed
// one must not reach the game.
TEST_F(NativeWayland, aWindowedStartTogglesBothWaysThreeTimesShowingTheMenuEachTimeAndEndsWithEscape) {
    expectSurvives({false, nullptr, 6});
}

TEST_F(NativeWayland, aFullScreenStartTogglesBothWaysThreeTimesShowingTheMenuEachTimeAndEndsWithEscape) {
    expectSurvives({true, nullptr, 6});
}

// A player's variable asking SDL for libdecor windows does not bring the crash back.
TEST_F(NativeWayland, askingForLibdecorWindowsStillTogglesSafely) { expectSurvives({false, "1", 4}); }

}  // namespace
