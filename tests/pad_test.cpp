// pad_test.cpp -- controller buttons as key flags: what each stands for where, and who holds a key
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

#include "additions/extras.h"
#include "app/pad.h"
#include "app/window.h"
#include "flow/states.h"
#include "platform/keys.h"
#include "support/fake_platform.h"

namespace {

constexpr int noKey = -1;
constexpr int firstPad = 3;
constexpr int secondPad = 8;

class Pad : public ::testing::Test {
protected:
    void SetUp() override {
        forgetPadHolds();
        std::fill(std::begin(keyDown), std::end(keyDown), 0);
        gameState = GameState::Menu;
    }
    void TearDown() override { gameState = GameState::Menu; }

    // A press a frame has seen: the holds below are longer than a frame.
    static void down(int pad, PadButton button) {
        windowProc(padEvent(EventType::PadDown, pad, button));
        keysSeenByFrame();
    }
    static void up(int pad, PadButton button) { windowProc(padEvent(EventType::PadUp, pad, button)); }
    static void gone(int pad) { windowProc(padEvent(EventType::PadGone, pad)); }

    static int flagsDown() { return int(std::count(std::begin(keyDown), std::end(keyDown), 1)); }
};

// Every button in every state: the one flag it sets, and nothing left behind once it is let go.
// In play Start is the pause key. In classic a controller does nothing at all.
TEST_F(Pad, eachButtonSetsItsKeyForTheStateAndItsReleaseClearsIt) {
    using enum PadButton;
    using enum GameState;
    const struct {
        GameState state;
        int start, back;
    } screens[] = {
        // Where the design has no use for Start or Back, they press the additions' keys: the
        // options screen's O on the menu and in play (which only a paused game heeds), and R to
        // try again on Game Over.
        {Menu, keyP, keyO},        {Help, keyP, keyM},     {Controls, keyP, keyM},         {Playing, keyPause, keyO},
        {GameOver, keyR, keyM},    {LevelCompleted, keyC, noKey}, {GameCompleted, noKey, keyM},
    };
    for (const auto& screen : screens) {
        const struct {
            PadButton button;
            int key;
        } buttons[] = {
            {DpadLeft, keyA}, {StickLeft, keyA}, {DpadRight, keyD}, {StickRight, keyD}, {South, keyW},
            {East, keyS},     {West, keySpace},  {Start, screen.start}, {Back, screen.back},
        };
        for (const auto& b : buttons) {
            SCOPED_TRACE(testing::Message() << "state " << int(screen.state) << ", button " << int(b.button));
            gameState = screen.state;
            down(firstPad, b.button);
            if (b.key == noKey) {
                EXPECT_EQ(flagsDown(), 0);
            } else {
                EXPECT_EQ(flagsDown(), 1);
                EXPECT_TRUE(keyDown[b.key]);
            }
            up(firstPad, b.button);
            EXPECT_EQ(flagsDown(), 0);
        }
    }

    extras.classic = true;
    for (const auto& screen : screens) {
        gameState = screen.state;
        for (PadButton button : {DpadLeft, South, Start, Back}) {
            down(firstPad, button);
            EXPECT_EQ(flagsDown(), 0) << "classic: a controller does nothing, state " << int(screen.state);
            up(firstPad, button);
        }
    }
    extras.classic = false;
}

// Start on the menu holds P; the screen it leads to must not turn its release into another key's.
TEST_F(Pad, aReleaseClearsTheKeyItsPressSetWhateverTheStateIsNow) {
    down(firstPad, PadButton::Start);
    gameState = GameState::LevelCompleted;
    keyDown[keyC] = true;  // held on the keyboard
    up(firstPad, PadButton::Start);
    EXPECT_FALSE(keyDown[keyP]);
    EXPECT_TRUE(keyDown[keyC]);

    gameState = GameState::Playing;  // Start stands for nothing here, so its release clears nothing
    keyDown[keyP] = true;
    down(firstPad, PadButton::Start);
    gameState = GameState::Menu;
    up(firstPad, PadButton::Start);
    EXPECT_TRUE(keyDown[keyP]);
}

TEST_F(Pad, aKeyHeldByTwoButtonsOrTwoPadsClearsOnlyWhenTheLastLetsGo) {
    gameState = GameState::Playing;
    down(firstPad, PadButton::DpadLeft);
    down(firstPad, PadButton::StickLeft);
    down(secondPad, PadButton::DpadLeft);
    down(firstPad, PadButton::DpadLeft);  // a second press of a held button adds no hold
    down(firstPad, PadButton::South);
    up(firstPad, PadButton::DpadLeft);
    EXPECT_TRUE(keyDown[keyA]);
    gone(firstPad);  // takes the stick's hold and the stroke, not the other pad's
    EXPECT_TRUE(keyDown[keyA]);
    EXPECT_FALSE(keyDown[keyW]);
    up(firstPad, PadButton::StickLeft);  // already let go with its pad
    EXPECT_TRUE(keyDown[keyA]);
    up(secondPad, PadButton::DpadLeft);
    EXPECT_EQ(flagsDown(), 0);
}

// The keyboard is one more holder: whichever of it and a pad lets go first leaves the key down.
TEST_F(Pad, theKeyboardAndAPadHoldingOneKeyEachLeaveItToTheOther) {
    gameState = GameState::Playing;
    for (bool keyboardFirst : {true, false}) {
        PlatformEvent press{EventType::KeyDown};
        press.key = keyA;
        PlatformEvent release{EventType::KeyUp};
        release.key = keyA;
        windowProc(press);
        keysSeenByFrame();
        down(firstPad, PadButton::DpadLeft);
        if (keyboardFirst) windowProc(release);
        else up(firstPad, PadButton::DpadLeft);
        EXPECT_TRUE(keyDown[keyA]) << (keyboardFirst ? "the keyboard" : "the pad") << " let go of the other's hold";
        if (keyboardFirst) up(firstPad, PadButton::DpadLeft);
        else windowProc(release);
        EXPECT_EQ(flagsDown(), 0);
    }
}

// A press and its release between two frames, from the keyboard or a pad: the next frame sees the
// key down and the one after sees it up. Two such taps make one; a press after the release keeps
// the key held; another holder's hold outlasts the tap.
TEST_F(Pad, aTapBetweenTwoFramesIsSeenDownByExactlyOneFrame) {
    gameState = GameState::Playing;
    const auto key = [](EventType type) {
        PlatformEvent event{type};
        event.key = keyA;
        return event;
    };
    const auto keyboardDown = [&] { windowProc(key(EventType::KeyDown)); };
    const auto keyboardUp = [&] { windowProc(key(EventType::KeyUp)); };
    const auto padDown = [] { windowProc(padEvent(EventType::PadDown, firstPad, PadButton::DpadLeft)); };
    const auto padUp = [] { windowProc(padEvent(EventType::PadUp, firstPad, PadButton::DpadLeft)); };
    const auto padOut = [] { windowProc(padEvent(EventType::PadGone, firstPad)); };
    using Step = std::function<void()>;
    const struct {
        const char* what;
        std::vector<Step> beforeFrame;
        bool heldAfter;  // still down once the frames are past
    } cases[] = {
        {"a key's tap", {keyboardDown, keyboardUp}, false},
        {"a button's tap", {padDown, padUp}, false},
        {"a pad pulled out at once", {padDown, padOut}, false},
        {"two taps", {keyboardDown, keyboardUp, keyboardDown, keyboardUp}, false},
        {"a tap and a press", {keyboardDown, keyboardUp, keyboardDown}, true},
        {"a tap under a button's press", {keyboardDown, padDown, keyboardUp}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Step& step : c.beforeFrame) step();
        EXPECT_TRUE(keyDown[keyA]) << "the first frame after the tap sees it down";
        keysSeenByFrame();
        EXPECT_EQ(bool(keyDown[keyA]), c.heldAfter) << "and the second sees it up";
        keysSeenByFrame();
        EXPECT_EQ(bool(keyDown[keyA]), c.heldAfter);
        keyboardUp();
        padUp();
        EXPECT_EQ(flagsDown(), 0) << "a hold a frame has seen goes at once";
    }
}

}  // namespace
