// signals_test.cpp -- an ending signal closes the game as closing its window does, also while a box is up
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "app/loop.h"
#include "app/signals.h"
#include "app/window.h"
#include "support/fake_platform.h"

namespace {

constexpr int passLimit = 100;  // far more than the two passes a close takes

// The handlers and the request they record last for the whole process, so every case runs in a
// child of its own and reports what it saw as a line of text; "" means all was as it should be.
std::string inChild(const std::function<std::string()>& scenario) {
    int channel[2];
    if (pipe(channel) != 0) return "no pipe";
    pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        std::string report = scenario();
        ssize_t written = ::write(channel[1], report.data(), report.size());
        _exit(written == ssize_t(report.size()) ? 0 : 1);  // skips the leak check of a forked copy
    }
    close(channel[1]);
    std::string report;
    char part[256];
    for (ssize_t got; (got = ::read(channel[0], part, sizeof part)) > 0;) report.append(part, size_t(got));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child died: " + report;
    return report;
}

int indexOf(const FakePlatform& fake, const std::string& call, int from = 0) {
    auto found = std::find(fake.calls.begin() + from, fake.calls.end(), call);
    return found == fake.calls.end() ? -1 : int(found - fake.calls.begin());
}

// A platform on which the signal comes while the start question is up.
class SignalDuringQuestion : public FakePlatform {
public:
    MessageAnswer messageBox(const char* text, const char* caption, unsigned style) override {
        FakePlatform::messageBox(text, caption, style);
        raise(SIGTERM);
        return MessageAnswer::Yes;  // what the box would have said had it been answered
    }
};

TEST(EndingSignals, aSignalInFullScreenClosesTheGameRestoringTheDisplayAndTheCursor) {
    for (int ending : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(ending));
        const std::string report = inChild([ending] {
            FakePlatform fake;
            PlatformScope scope{fake};
            fake.answer = MessageAnswer::Yes;  // full screen
            fake.frequency = 1000000;
            fake.counterStep = 1000;
            fullScreenMode = true;
            windowActive = true;
            endOnSignals();
            if (!startGame()) return std::string("the game did not start");
            for (int pass = 0; pass < 3; pass++) runPass();
            const int signalledAt = int(fake.calls.size());
            raise(ending);
            int passes = 0;
            while (runPass() && ++passes < passLimit) {
            }
            std::string report;
            if (passes >= passLimit) report += "the loop went on; ";
            if (loopExitCode() != 0) report += "exit code " + std::to_string(loopExitCode()) + "; ";
            const int restored = indexOf(fake, "restoreDisplayMode", signalledAt);
            const int cursor = indexOf(fake, "showCursor", signalledAt);
            if (restored < 0 || cursor < restored) report += "the display mode and then the cursor were not restored; ";
            if (fake.messages.size() != 1) report += "a box besides the start question; ";
            return report;
        });
        EXPECT_EQ(report, "");
    }
}

TEST(EndingSignals, aSignalWhileTheStartQuestionIsUpEndsTheGameWithoutAWindowOrAnotherBox) {
    const std::string report = inChild([] {
        SignalDuringQuestion fake;
        PlatformScope scope{fake};
        endOnSignals();
        std::string report;
        if (runGame() != 0) report += "a non-zero exit; ";
        if (fake.countOf("createWindow") != 0) report += "a window was made; ";
        if (fake.messages.size() != 1) report += std::to_string(fake.messages.size()) + " boxes; ";
        if (showMessage("Program Will Now Close.", "ERROR", MessageOk) != MessageAnswer::Ok || fake.messages.size() != 1)
            report += "a later box was shown; ";
        return report;
    });
    EXPECT_EQ(report, "");
}

}  // namespace
