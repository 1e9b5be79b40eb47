// signals_test.cpp -- an ending signal closes the game as closing its window does, also while a box is up
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "app/loop.h"
#include "app/signals.h"
#include "app/window.h"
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

TEST(EndingSignals, anIgnoredSignalStaysIgnoredAndASecondSignalEndsTheGameAtOnce) {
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
        return std::string("the second signal did not end the process");
    });
    EXPECT_EQ(twice, std::string("child killed by ") + strsignal(SIGTERM) + ": ");
}

}  // namespace
