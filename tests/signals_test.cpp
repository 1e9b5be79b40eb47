// signals_test.cpp -- an ending signal closes the game as closing its window does, also while a box is up
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "app/loop.h"
#include "app/window.h"
#include "platform/signals.h"
#include "support/child.h"
#include "support/fake_platform.h"

namespace {

constexpr int passLimit = 100;  // far more than the two passes a close takes

// The handlers and the request they record last for the whole process, so every case runs in a
// child of its own and reports what it saw as a line of text; "" means all was as it should be.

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
        const std::string report = reportFromChild([ending] {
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
    const std::string report = reportFromChild([] {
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

// A platform that receives a second ending signal at its k-th call after the first one: wherever
// it comes in the teardown, the teardown finishes.
class SecondSignalAt : public FakePlatform {
public:
    int at = -1;  // calls after the first signal; -1 before it

    bool pollEvent(PlatformEvent& event) override { return tick(), FakePlatform::pollEvent(event); }
    void swapBuffers() override { tick(), FakePlatform::swapBuffers(); }
    void postQuit(int code) override { tick(), FakePlatform::postQuit(code); }
    void restoreDisplayMode() override { tick(), FakePlatform::restoreDisplayMode(); }
    void showCursor(bool visible) override { tick(), FakePlatform::showCursor(visible); }
    bool makeNoContextCurrent() override { return tick(), FakePlatform::makeNoContextCurrent(); }
    bool deleteContext() override { return tick(), FakePlatform::deleteContext(); }
    bool releaseDeviceContext() override { return tick(), FakePlatform::releaseDeviceContext(); }
    bool destroyWindow() override { return tick(), FakePlatform::destroyWindow(); }
    bool unregisterWindowClass() override { return tick(), FakePlatform::unregisterWindowClass(); }

private:
    void tick() {
        if (at >= 0 && at-- == 0) raise(SIGTERM);
    }
};

TEST(EndingSignals, aSecondSignalAnywhereInTheTeardownLetsItFinishAndRestoreTheDisplay) {
    constexpr int teardownCalls = 12;  // more platform calls than a close makes
    for (int k = 0; k < teardownCalls; k++) {
        SCOPED_TRACE("second signal at call " + std::to_string(k));
        const std::string report = reportFromChild([k] {
            SecondSignalAt fake;
            PlatformScope scope{fake};
            fake.answer = MessageAnswer::Yes;  // full screen
            fake.counterStep = 1000;
            fullScreenMode = true;
            windowActive = true;
            endOnSignals();
            if (!startGame()) return std::string("the game did not start");
            runPass();
            const int signalledAt = int(fake.calls.size());
            fake.at = k;
            raise(SIGTERM);
            int passes = 0;
            while (runPass() && ++passes < passLimit) {
            }
            std::string report;
            if (passes >= passLimit) report += "the loop went on; ";
            if (loopExitCode() != 0) report += "exit code " + std::to_string(loopExitCode()) + "; ";
            if (indexOf(fake, "restoreDisplayMode", signalledAt) < 0) report += "the display mode was not restored; ";
            return report;
        });
        EXPECT_EQ(report, "");
    }
}

TEST(EndingSignals, anIgnoredSignalStaysIgnoredAndASecondSignalEndsAGameThatDoesNotEnd) {
    const std::string ignored = reportFromChild([] {
        signal(SIGHUP, SIG_IGN);  // as nohup leaves it
        endOnSignals();
        raise(SIGHUP);
        return std::string(endSignalled() ? "SIGHUP was taken" : "");
    });
    EXPECT_EQ(ignored, "");
    const std::string twice = reportFromChild([] {
        endOnSignals();
        raise(SIGTERM);
        if (!endSignalled()) return std::string("the first signal was not recorded");
        raise(SIGTERM);
        if (!endSignalled()) return std::string("the second signal ended the game before its grace");
        for (;;) pause();  // a game that never gets to its teardown
    });
    EXPECT_EQ(twice, std::string("child killed by ") + strsignal(SIGTERM) + ": ");
}

}  // namespace
