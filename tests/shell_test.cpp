// shell_test.cpp -- window steps and their messages, event handling and the main loop's order
#include <gtest/gtest.h>

#include <algorithm>

#include "app/loop.h"
#include "app/pad.h"
#include "app/window.h"
#include "flow/states.h"
#include "support/fake_platform.h"

namespace {

// Shared ground for the window, event and loop tests. The code under test works on globals such as
// keyDown, windowActive and fullScreenMode, so SetUp puts those back by hand before each test, and
// the fake platform records what the code asks of the system.
class ShellTest : public ::testing::Test {
protected:
    // gameState is not reset here, so a test that moves it has to put it back itself.
    void SetUp() override {
        std::fill(std::begin(keyDown), std::end(keyDown), 0);
        forgetPadHolds();
        windowActive = true;
        fullScreenMode = true;
        // The colour depth of the first window is kept for later ones, so it is zeroed to let each
        // test open a first window of its own.
        pixelFormatRequest.colourBits = 0;
        fake.frequency = 1000000;
        // With 1000000 counts a second, a step of 1000 counts is one millisecond.
        fake.counterStep = 1000;
    }

    // Compares whole recorded strings, arguments included, and gives the position of the first
    // match, or -1 when there is none. Tests compare two positions to check the order of calls.
    int indexOf(const std::string& call) const {
        auto found = std::find(fake.calls.begin(), fake.calls.end(), call);
        return found == fake.calls.end() ? -1 : int(found - fake.calls.begin());
    }

    FakePlatform fake;
    // Declared after fake because members are built in order and destroyed in reverse: the scope
    // refers to the fake and must end before it does.
    PlatformScope scope{fake};
};

// ---- createWindow and destroyWindow ----

struct FailingStep {
    // Used twice: as the step the fake is told to fail, and as the prefix that finds that step
    // among the recorded calls.
    const char* step;
    const char* message;
    std::vector<std::string> released;  // what the teardown before the message releases
};

// Each row fails one step later than the row before, so the teardown list grows as more exists,
// and it runs in reverse order of creation. Choosing and setting a pixel format create nothing to
// release, which is why those rows share one list with createContext. Only the last row has a
// context, and it is made not current before it is deleted.
TEST_F(ShellTest, everyFailingStepTearsDownWhatExistsThenShowsItsMessage) {
    const FailingStep cases[] = {
        {"createWindow", "Window Creation Error.", {"unregisterWindowClass"}},
        {"getDeviceContext", "Can't Create A GL Device Context.", {"destroyWindow", "unregisterWindowClass"}},
        {"choosePixelFormat", "Can't Find A Suitable PixelFormat.",
         {"releaseDeviceContext", "destroyWindow", "unregisterWindowClass"}},
        {"setPixelFormat", "Can't Set The PixelFormat.",
         {"releaseDeviceContext", "destroyWindow", "unregisterWindowClass"}},
        {"createContext", "Can't Create A GL Rendering Context.",
         {"releaseDeviceContext", "destroyWindow", "unregisterWindowClass"}},
        {"makeContextCurrent", "Can't Activate The GL Rendering Context.",
         {"makeNoContextCurrent", "deleteContext", "releaseDeviceContext", "destroyWindow",
          "unregisterWindowClass"}},
    };
    for (const FailingStep& failing : cases) {
        SCOPED_TRACE(failing.step);
        // A new fake for each case starts with empty call and message lists, so the counts and the
        // teardown tail belong to that case alone.
        FakePlatform platformForCase;
        platformForCase.failStep = failing.step;
        PlatformScope caseScope(platformForCase);

        EXPECT_FALSE(createWindow("Tarvenna", 800, 600, 32, false));
        ASSERT_EQ(platformForCase.messages.size(), 1u);
        // Boxes are recorded as caption, text and style, joined by bars.
        EXPECT_EQ(platformForCase.messages[0], std::string("ERROR|") + failing.message + "|48");

        // The teardown, in order, after the failing step; nothing else is released.
        auto failedAt = std::find_if(platformForCase.calls.begin(), platformForCase.calls.end(),
                                     [&](const std::string& call) { return call.rfind(failing.step, 0) == 0; });
        // This must stop the test, since the next line steps one past the iterator, which is
        // invalid at the end of the list.
        ASSERT_NE(failedAt, platformForCase.calls.end());
        std::vector<std::string> after(failedAt + 1, platformForCase.calls.end());
        EXPECT_EQ(after, failing.released);
    }
}

// The registration attempt is the only call recorded: no window is tried and no class is
// unregistered, because none was registered.
TEST_F(ShellTest, classRegistrationFailureReleasesNothing) {
    fake.failStep = "registerWindowClass";
    EXPECT_FALSE(createWindow("Tarvenna", 800, 600, 32, false));
    EXPECT_EQ(fake.calls, std::vector<std::string>{"registerWindowClass"});
    EXPECT_EQ(fake.messages, std::vector<std::string>{"ERROR|Failed To Register The Window Class.|48"});
}

// The mode changes before the cursor is hidden. On the way out the display comes back first, then
// the cursor, and only then is the context let go.
TEST_F(ShellTest, fullScreenTakesTheModeHidesTheCursorAndGivesItBack) {
    ASSERT_TRUE(createWindow("Tarvenna", 800, 600, 32, true));
    EXPECT_LT(indexOf("changeDisplayMode 800x600x32"), indexOf("hideCursor"));
    EXPECT_TRUE(fake.called("createWindow Tarvenna 800x600 fullscreen"));
    destroyWindow();
    EXPECT_LT(indexOf("restoreDisplayMode"), indexOf("showCursor"));
    EXPECT_LT(indexOf("showCursor"), indexOf("makeNoContextCurrent"));
    EXPECT_TRUE(fake.messages.empty());
}

TEST_F(ShellTest, refusedModeAnsweredYesOpensWindowedAndLeavesTheDisplayAlone) {
    fake.offerDisplayMode = false;
    fake.answer = MessageAnswer::Yes;
    ASSERT_TRUE(createWindow("Tarvenna", 800, 600, 32, true));
    // Accepting windowed mode also clears the global flag, so the later teardown has no display
    // mode to restore.
    EXPECT_FALSE(fullScreenMode);
    EXPECT_EQ(fake.messages, std::vector<std::string>{
                                 "Quorvik GL|The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. "
                                 "Use Windowed Mode Instead?|52"});
    EXPECT_TRUE(fake.called("createWindow Tarvenna 800x600 windowed"));
    destroyWindow();
    EXPECT_FALSE(fake.called("restoreDisplayMode"));
}

TEST_F(ShellTest, refusedModeAnsweredNoClosesWithoutAWindow) {
    fake.offerDisplayMode = false;
    fake.answer = MessageAnswer::No;
    EXPECT_FALSE(createWindow("Tarvenna", 800, 600, 32, true));
    // The first box is the question about windowed mode, the second the closing notice.
    ASSERT_EQ(fake.messages.size(), 2u);
    EXPECT_EQ(fake.messages[1], "ERROR|Program Will Now Close.|16");
    EXPECT_EQ(fake.countOf("createWindow"), 0);
    EXPECT_FALSE(fake.called("unregisterWindowClass"));
}

TEST_F(ShellTest, teardownFailuresAreReportedAndTheRestStillRuns) {
    ASSERT_TRUE(createWindow("Tarvenna", 800, 600, 32, false));
    // Set only once the window is up, so that creation succeeds and the failure falls in the
    // teardown.
    fake.failStep = "deleteContext";
    destroyWindow();
    EXPECT_EQ(fake.messages, std::vector<std::string>{"SHUTDOWN ERROR|Release Rendering Context Failed.|64"});
    EXPECT_TRUE(fake.called("releaseDeviceContext"));
    EXPECT_TRUE(fake.called("unregisterWindowClass"));
}

// The second window is opened with 16 bits, yet the pixel format request still says 32, the value
// kept from the first.
TEST_F(ShellTest, everyWindowAsksForTheFirstWindowsColourBits) {
    ASSERT_TRUE(createWindow("Tarvenna", 800, 600, 32, false));
    destroyWindow();
    ASSERT_TRUE(createWindow(toggleCaption, 640, 480, 16, false));
    EXPECT_EQ(fake.countOf("choosePixelFormat 32"), 2);
    EXPECT_EQ(fake.countOf("choosePixelFormat 16"), 0);
    destroyWindow();
}

// ---- events ----

TEST_F(ShellTest, keysSetAndClearTheirFlagsAndRepeatsChangeNothing) {
    windowProc(keyEvent(EventType::KeyDown, keyD));
    // Marks the held key as seen by a frame. Without this the release below would count as the end
    // of a tap, and the flag would stay set until a frame had seen it.
    keysSeenByFrame();
    windowProc(keyEvent(EventType::KeyDown, keyD));  // auto-repeat
    EXPECT_TRUE(keyDown[keyD]);
    windowProc(keyEvent(EventType::KeyUp, keyD));
    EXPECT_FALSE(keyDown[keyD]);
    windowProc(keyEvent(EventType::KeyDown, 300));  // no such code: ignored, nothing written
    windowProc(keyEvent(EventType::KeyDown, -1));
}

TEST_F(ShellTest, minimisingStopsDrawingAndRestoringResumes) {
    ASSERT_TRUE(createWindow("Tarvenna", 800, 600, 32, false));
    // Two waiting events take two passes, so the third runPass is the first to reach a frame.
    fake.events = {{EventType::Minimized}, sizeEvent(0, 0)};
    EXPECT_TRUE(runPass());
    EXPECT_FALSE(windowActive);
    EXPECT_TRUE(runPass());
    int readingsBefore = fake.countOf("counterFrequency");
    int64_t counterBefore = fake.now;
    EXPECT_TRUE(runPass());  // a frame pass: nothing drawn, so the clock is not read, but it presents
    EXPECT_EQ(fake.now, counterBefore);
    EXPECT_EQ(fake.countOf("counterFrequency"), readingsBefore);
    EXPECT_EQ(fake.swaps, 1);
    // The restore event uses up one pass as well; the clock moves again only in the frame pass
    // after it.
    fake.events = {{EventType::Restored}};
    EXPECT_TRUE(runPass());
    EXPECT_TRUE(windowActive);
    EXPECT_TRUE(runPass());
    EXPECT_GT(fake.now, counterBefore);
    destroyWindow();
}

// Closing takes two passes: the first turns the request into a quit event, the second meets that
// event, tears the window down and returns false. That is why the test does not call
// destroyWindow.
TEST_F(ShellTest, closingTheWindowEndsTheLoopWithCodeZero) {
    ASSERT_TRUE(createWindow("Tarvenna", 800, 600, 32, false));
    fake.events = {{EventType::CloseRequested}};
    EXPECT_TRUE(runPass());  // the close request posts the quit event
    EXPECT_TRUE(fake.called("postQuit 0"));
    EXPECT_FALSE(runPass());
    EXPECT_EQ(loopExitCode(), 0);
    EXPECT_TRUE(fake.called("unregisterWindowClass"));
}

// ---- the loop ----

// Every waiting event has a pass of its own before the next frame: a tap whose press and release
// both wait is still seen down by that frame, and by it alone. A hold is seen as long as it lasts.
TEST_F(ShellTest, aTapBetweenTwoFramesIsSeenByOneFrameAndAHoldByEveryFrameItLasts) {
    ASSERT_TRUE(createWindow("Tarvenna", 800, 600, 32, false));
    // H is read by the menu here, and the change to Help is the proof that a frame saw the tap.
    gameState = GameState::Menu;
    fake.events = {keyEvent(EventType::KeyDown, keyH), keyEvent(EventType::KeyUp, keyH)};
    EXPECT_TRUE(runPass());
    EXPECT_TRUE(runPass());
    EXPECT_TRUE(runPass());  // the frame
    EXPECT_EQ(gameState, GameState::Help);
    EXPECT_FALSE(keyDown[keyH]) << "up from the next frame on";

    constexpr int holdFrames = 10;
    fake.events = {keyEvent(EventType::KeyDown, keyD)};
    EXPECT_TRUE(runPass());
    // No events wait during these passes, so each one is a frame.
    for (int frame = 0; frame < holdFrames; frame++) {
        EXPECT_TRUE(runPass());
        EXPECT_TRUE(keyDown[keyD]);
    }
    fake.events = {keyEvent(EventType::KeyUp, keyD)};
    EXPECT_TRUE(runPass());
    EXPECT_FALSE(keyDown[keyD]) << "a hold frames have seen goes at once";
    destroyWindow();
    // Put back for later tests, because SetUp leaves gameState alone.
    gameState = GameState::Menu;
}

// The event pass only sets the key flag; the frame after it acts on the key. That frame draws,
// then leaves before the swap, and the loop destroys the window itself.
TEST_F(ShellTest, escapeDrawsButDoesNotPresentAndEndsWithCodeZero) {
    ASSERT_TRUE(createWindow("Tarvenna", 800, 600, 32, false));
    fake.events = {keyEvent(EventType::KeyDown, keyEscape)};
    EXPECT_TRUE(runPass());  // the event pass
    int64_t before = fake.now;
    EXPECT_FALSE(runPass());
    EXPECT_GT(fake.now, before) << "the frame was drawn (the clock was read)";
    EXPECT_EQ(fake.swaps, 0);
    EXPECT_EQ(loopExitCode(), 0);
    EXPECT_TRUE(fake.called("destroyWindow"));
}

// The toggle clears the F1 flag as it acts, so another one needs a new key-down event, not just a
// key still held. The window count goes from 1 to 2 with the first toggle, stays at 2 through a
// plain frame, and reaches 3 after the repeat.
TEST_F(ShellTest, f1RecreatesTheWindowOncePerKeyDown) {
    ASSERT_TRUE(createWindow("Tarvenna", 800, 600, 32, false));
    fake.events = {keyEvent(EventType::KeyDown, keyF1)};
    EXPECT_TRUE(runPass());
    int timerStartsBefore = fake.countOf("counterFrequency");
    EXPECT_TRUE(runPass());
    EXPECT_FALSE(keyDown[keyF1]);
    EXPECT_TRUE(fullScreenMode);
    EXPECT_TRUE(fake.called("changeDisplayMode 640x480x16"));
    EXPECT_TRUE(fake.called(std::string("createWindow ") + toggleCaption + " 640x480 fullscreen"));
    EXPECT_EQ(fake.countOf("counterFrequency"), timerStartsBefore + 1) << "initScene ran again";
    EXPECT_EQ(fake.swaps, 1) << "the picture is presented before the toggle";

    EXPECT_TRUE(runPass());  // F1 still held but no new key-down: no toggle
    EXPECT_EQ(fake.countOf("createWindow"), 2);

    fake.events = {keyEvent(EventType::KeyDown, keyF1)};  // auto-repeat sends another key-down
    EXPECT_TRUE(runPass());
    EXPECT_TRUE(runPass());
    EXPECT_EQ(fake.countOf("createWindow"), 3);
    EXPECT_FALSE(fullScreenMode);
    destroyWindow();
}

TEST_F(ShellTest, aFailedToggleEndsTheProgramWithoutAnotherTeardown) {
    ASSERT_TRUE(createWindow("Tarvenna", 800, 600, 32, false));
    fake.events = {keyEvent(EventType::KeyDown, keyF1)};
    EXPECT_TRUE(runPass());
    // Set after the event pass, so it hits the window that the toggle creates. By then the old
    // window is already gone, and createWindow cleans up its own half-built one; a further
    // teardown by the loop would make the count below 3.
    fake.failStep = "createContext";
    EXPECT_FALSE(runPass());
    EXPECT_EQ(loopExitCode(), 1);
    EXPECT_EQ(fake.countOf("unregisterWindowClass"), 2);  // once for the old window, once by the failure
}

// Answers the start question with Yes (full screen) and every later box with No.
class FullScreenThenNo : public FakePlatform {
public:
    MessageAnswer messageBox(const char* text, const char* caption, unsigned style) override {
        FakePlatform::messageBox(text, caption, style);
        // The base call has just recorded this box, so a size of 1 means it is the first.
        return messages.size() == 1 ? MessageAnswer::Yes : MessageAnswer::No;
    }
};

// 0 for the endings a player chooses, 1 for every ending a failure forced.
TEST_F(ShellTest, everyEndingHasItsExitStatus) {
    struct Ending {
        const char* name;
        // Already waiting when runGame starts; copied into the fake for each case.
        std::deque<PlatformEvent> events;
        const char* failStep;
        bool modeRefused;
        int status;
    };
    const Ending endings[] = {
        {"Escape", {keyEvent(EventType::KeyDown, keyEscape)}, "", false, 0},
        {"E on the menu", {keyEvent(EventType::KeyDown, 'E')}, "", false, 0},
        {"the window closed", {{EventType::CloseRequested}}, "", false, 0},
        {"no window class", {}, "registerWindowClass", false, 1},
        {"no window", {}, "createWindow", false, 1},
        {"no rendering context", {}, "createContext", false, 1},
        {"full screen refused, windowed declined", {}, "", true, 1},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        FullScreenThenNo platformForCase;
        platformForCase.events = ending.events;
        platformForCase.failStep = ending.failStep;
        platformForCase.offerDisplayMode = !ending.modeRefused;
        // SetUp configured only the fixture's own fake, so this one needs its clock step set too.
        platformForCase.counterStep = 1000;
        PlatformScope caseScope(platformForCase);
        // An earlier case may have left the flag cleared, so each starts from the same value.
        fullScreenMode = true;
        EXPECT_EQ(runGame(), ending.status);
    }
}

TEST_F(ShellTest, theStartQuestionDecidesTheFirstWindow) {
    fake.answer = MessageAnswer::No;
    ASSERT_TRUE(startGame());
    EXPECT_EQ(fake.messages[0], "Start FullScreen?|Would You Like To Run In Fullscreen Mode?|36");
    EXPECT_TRUE(fake.called("createWindow Tarvenna 800x600 windowed"));
    // Done before the second fake takes over, so the teardown reaches the platform that opened
    // this window.
    destroyWindow();

    FakePlatform yes;
    yes.answer = MessageAnswer::Yes;
    PlatformScope yesScope(yes);
    // The windowed start above changed the flag, so it is set again before the second start.
    fullScreenMode = true;
    ASSERT_TRUE(startGame());
    EXPECT_TRUE(yes.called("createWindow Tarvenna 800x600 fullscreen"));
    destroyWindow();
}

}  // namespace
