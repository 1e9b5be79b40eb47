// fake_platform.h -- a platform whose events, clock, answers and failures a test decides
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/platform.h"

class FakePlatform : public Platform {
public:
    // What the test arranges.
    std::deque<PlatformEvent> events;   // handed out one per pollEvent
    int64_t frequency = 1000000;        // counter steps per second; 0 means no counter
    int64_t now = 0;                    // the counter; advanced by counterStep on every reading
    int64_t counterStep = 0;
    std::string failStep;               // the name of one step that fails, e.g. "createContext"
    bool offerDisplayMode = true;       // whether the exact full-screen mode exists
    MessageAnswer answer = MessageAnswer::No;

    // What the platform saw, one entry per call: "createWindow Tarvenna 800x600 windowed", "swap", ...
    std::vector<std::string> calls;
    std::vector<std::string> messages;  // "caption|text|style"
    int swaps = 0;

    bool called(const std::string& call) const;
    int countOf(const std::string& prefix) const;

    bool registerWindowClass() override { return step("registerWindowClass"); }
    bool unregisterWindowClass() override { return step("unregisterWindowClass"); }
    bool changeDisplayMode(int width, int height, int colourBits) override;
    void restoreDisplayMode() override { calls.push_back("restoreDisplayMode"); }
    void showCursor(bool visible) override { calls.push_back(visible ? "showCursor" : "hideCursor"); }
    bool createWindow(const char* caption, int clientWidth, int clientHeight, bool fullscreen,
                      const PixelFormatRequest& format) override;
    bool destroyWindow() override { return step("destroyWindow"); }
    bool getDeviceContext() override { return step("getDeviceContext"); }
    bool releaseDeviceContext() override { return step("releaseDeviceContext"); }
    bool choosePixelFormat(const PixelFormatRequest& request) override;
    bool setPixelFormat() override { return step("setPixelFormat"); }
    bool createContext() override { return step("createContext"); }
    bool makeContextCurrent() override;  // the real test context becomes current, for the scene
    bool makeNoContextCurrent() override { return step("makeNoContextCurrent"); }
    bool deleteContext() override { return step("deleteContext"); }
    void showWindow() override { calls.push_back("showWindow"); }

    bool pollEvent(PlatformEvent& event) override;
    void postQuit(int code) override;
    void swapBuffers() override;

    bool counterFrequency(int64_t& stepsPerSecond) override;
    int64_t counter() override;

    MessageAnswer messageBox(const char* text, const char* caption, unsigned style) override;

private:
    bool step(const char* name);
};

PlatformEvent keyEvent(EventType type, int key);
PlatformEvent sizeEvent(int width, int height);
PlatformEvent padEvent(EventType type, int pad, PadButton button = PadButton::South);

// Installs a platform for the length of a test and puts the previous one back.
class PlatformScope {
public:
    explicit PlatformScope(Platform& installed) : previous_(platform) { platform = &installed; }
    ~PlatformScope() { platform = previous_; }
    PlatformScope(const PlatformScope&) = delete;
    PlatformScope& operator=(const PlatformScope&) = delete;

private:
    Platform* previous_;
};
