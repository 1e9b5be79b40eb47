// fake_platform.cpp -- records every platform call and plays back what the test arranged
#include "support/fake_platform.h"

#include <cstdio>

#include "support/gl_context.h"

// Compares whole entries, so a call logged with arguments must be spelled out in full:
// "changeDisplayMode 800x600x32" can match, "changeDisplayMode" alone cannot.
bool FakePlatform::called(const std::string& call) const {
    for (const std::string& c : calls)
        if (c == call) return true;
    return false;
}

// Matches only the start of an entry, so "createWindow" counts those calls whatever their
// arguments, while "show" would count showCursor and showWindow together.
int FakePlatform::countOf(const std::string& prefix) const {
    int count = 0;
    for (const std::string& c : calls)
        if (c.compare(0, prefix.size(), prefix) == 0) count++;
    return count;
}

// Logs before deciding, so a step that fails still appears in calls. The default empty failStep
// equals no step's name, so nothing fails.
bool FakePlatform::step(const char* name) {
    calls.push_back(name);
    return failStep != name;
}

bool FakePlatform::changeDisplayMode(int width, int height, int colourBits) {
    char call[64];
    std::snprintf(call, sizeof call, "changeDisplayMode %dx%dx%d", width, height, colourBits);
    calls.push_back(call);
    // The answer comes from offerDisplayMode alone; naming this call in failStep has no effect.
    return offerDisplayMode;
}

bool FakePlatform::createWindow(const char* caption, int clientWidth, int clientHeight, bool fullscreen,
                                const PixelFormatRequest&) {
    char call[160];
    std::snprintf(call, sizeof call, "createWindow %s %dx%d %s", caption, clientWidth, clientHeight,
                  fullscreen ? "fullscreen" : "windowed");
    calls.push_back(call);
    // failStep is compared with the bare name, not with the formatted entry that went into calls.
    return failStep != "createWindow";
}

bool FakePlatform::choosePixelFormat(const PixelFormatRequest& request) {
    char call[64];
    std::snprintf(call, sizeof call, "choosePixelFormat %d", request.colourBits);
    calls.push_back(call);
    return failStep != "choosePixelFormat";
}

bool FakePlatform::pollEvent(PlatformEvent& event) {
    if (events.empty()) return false;
    event = events.front();
    events.pop_front();
    return true;
}

void FakePlatform::postQuit(int code) {
    calls.push_back("postQuit " + std::to_string(code));
    PlatformEvent quit{EventType::Quit};
    quit.quitCode = code;
    // Quit joins the back of the queue, so events already waiting are handed out before it.
    events.push_back(quit);
}

void FakePlatform::swapBuffers() {
    calls.push_back("swap");
    swaps++;
}

bool FakePlatform::counterFrequency(int64_t& stepsPerSecond) {
    calls.push_back("counterFrequency");
    stepsPerSecond = frequency;
    return frequency != 0;
}

int64_t FakePlatform::counter() {
    // Advances before returning: with now at 0 and counterStep at 500, the first reading is 500.
    // With counterStep at 0 the clock stands still until the test moves now.
    now += counterStep;
    return now;
}

MessageAnswer FakePlatform::messageBox(const char* text, const char* caption, unsigned style) {
    messages.push_back(std::string(caption) + "|" + text + "|" + std::to_string(style));
    // The arranged answer applies only when the style has the yes/no bit; other boxes get Ok.
    return (style & MessageYesNo) ? answer : MessageAnswer::Ok;
}

PlatformEvent keyEvent(EventType type, int key) {
    PlatformEvent event{type};
    event.key = key;
    return event;
}

PlatformEvent sizeEvent(int width, int height) {
    PlatformEvent event{EventType::Resized};
    event.width = width;
    event.height = height;
    return event;
}

PlatformEvent padEvent(EventType type, int pad, PadButton button) {
    PlatformEvent event{type};
    event.pad = pad;
    event.button = button;
    return event;
}

bool FakePlatform::makeContextCurrent() {
    // An arranged failure returns before the real context is touched, so the scene's GL calls have
    // a context only after success.
    if (!step("makeContextCurrent")) return false;
    return openTestGlContext();
}
