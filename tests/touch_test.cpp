// touch_test.cpp -- clicks, taps and the touch controls through the real loop, and how the controls are drawn
//
// The headless platform hands the loop a finger's or the mouse's events in the first window's
// pixels (800 x 600), as SDL and the browser do; what they do is read where the player sees it:
// the screen that comes up, the keys the game holds, the craft, and the frame drawn on Mesa.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "additions/options.h"
#include "additions/pause.h"
#include "additions/screen_targets.h"
#include "additions/touch.h"
#include "flow/frame.h"
#include "flow/states.h"
#include "game/player.h"
#include "platform/keys.h"
#include "support/fake_platform.h"
#include "support/game_driver.h"
#include "world/level.h"

namespace {

constexpr int viewWidth = 800;  // the first window
constexpr int viewHeight = 600;
constexpr float toWindow = float(viewWidth) / frameWidth;
constexpr float stageX = 1000.0f;  // a wide stretch of the first tunnel
constexpr int64_t firstFinger = 3;
constexpr int64_t secondFinger = 7;

class Pointer : public ::testing::Test {
protected:
    void start(const Extras& additions = everyAddition) {
        ASSERT_TRUE(game.start(driverFrameSeconds, false, additions));
    }

    // Play with the craft alone in the middle of a wide stretch, reached with the keyboard.
    void startPlaying(const Extras& additions = everyAddition) {
        start(additions);
        game.play();
        game.clearStage();
        const float middle = (currentLevel.floorAt(stageX) + currentLevel.ceilingAt(stageX)) / 2;
        currentLevel.cameraX = player.x = stageX;
        currentLevel.cameraY = player.y = middle;
        game.frames(1);
    }

    // At a point of the frame, measured from its top left.
    void event(EventType type, float x, float y, bool touch, int64_t finger = firstFinger) {
        game.headless().pointer(type, x * toWindow, y * toWindow, touch, finger);
    }
    void down(float x, float y, bool touch = true, int64_t finger = firstFinger) {
        event(EventType::PointerDown, x, y, touch, finger);
    }
    void move(float x, float y, int64_t finger = firstFinger) { event(EventType::PointerMove, x, y, true, finger); }
    void up(float x, float y, bool touch = true, int64_t finger = firstFinger) {
        event(EventType::PointerUp, x, y, touch, finger);
    }
    // Down and up at once, before the next frame: a machine's tap, shorter than a frame.
    void tap(float x, float y, bool touch = true, int64_t finger = firstFinger) {
        down(x, y, touch, finger);
        up(x, y, touch, finger);
    }
    static TouchCircle at(TouchControl control) { return touchControlCircle(control); }

    GameDriver game;
};

}  // namespace

// Each press and its release come before the frame that sees them; the key is down for that one
// frame, and the screen its caption names comes up.
TEST_F(Pointer, aClickOrATapOnAScreensKeyTapsItWithinOneFrameAndOnce) {
    start();
    const struct {
        const char* what;
        bool touch;
        float x, y;
        int key;
        GameState before, after;
    } steps[] = {
        {"a click on the menu's Help", false, 320, 260, keyH, GameState::Menu, GameState::Help},
        {"a tap on Help's 'C controls'", true, 120, 442, keyC, GameState::Help, GameState::Controls},
        {"a click on the 'H help' row", false, 400, 180, keyH, GameState::Controls, GameState::Help},
        {"a tap on the Menu button", true, 540, 440, keyM, GameState::Help, GameState::Menu},
        {"a tap on the menu's Play", true, 320, 200, keyP, GameState::Menu, GameState::Playing},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_EQ(gameState, step.before);
        tap(step.x, step.y, step.touch);
        EXPECT_EQ(game.frames(1), 1);
        EXPECT_EQ(gameState, step.after);
        EXPECT_FALSE(keyDown[step.key]) << "let go after the one frame that saw it";
        game.frames(2);
        EXPECT_EQ(gameState, step.after);
    }
    EXPECT_TRUE(touchControlsShown()) << "touch was used on the way into play";
}

// The additions' own keys are pressed where they stand: O on the menu opens the options screen,
// whose rows a tap chooses and changes as D does, held over frames as a thumb holds it; its Back
// row leaves it; "O  options" under "Paused" opens it over the still game.
TEST_F(Pointer, theOptionsAreOpenedAndChangedByTappingThem) {
    start();
    tap(570, 458);
    game.frames(1);
    ASSERT_TRUE(optionsOpen());
    const auto middleOf = [](OptionRow row) {
        const RowBox box = optionRowBox(row);
        return FramePoint{(box.left + box.right) / 2, frameHeight - (box.bottom + box.top) / 2};
    };
    const int speedBefore = extras.speedPercent();
    const FramePoint speed = middleOf(OptionRow::Speed);
    down(speed.x, speed.y);
    game.frames(3);
    up(speed.x, speed.y);
    game.frames(1);
    EXPECT_EQ(optionSelected(), OptionRow::Speed);
    EXPECT_LT(extras.speedPercent(), speedBefore) << "one step slower";
    const FramePoint back = middleOf(OptionRow::Back);
    tap(back.x, back.y);
    game.frames(1);
    EXPECT_FALSE(optionsOpen());
    EXPECT_EQ(gameState, GameState::Menu);

    startPlaying();
    game.tap(keyP);
    ASSERT_EQ(targetScreenNow(), TargetScreen::Paused);
    tap(245, 258, false);
    game.frames(1);
    EXPECT_TRUE(optionsOpen());
    EXPECT_EQ(gameState, GameState::Playing);
}

// A press that slides off its target, or one that began elsewhere, taps nothing; in classic the
// pointer does nothing at all.
TEST_F(Pointer, aPressOrAReleaseOffTheTargetTapsNothingAndClassicIgnoresThePointer) {
    start();
    down(320, 260);
    move(320, 320);  // on to Controls: a finger's press stays Help's
    up(320, 320);
    down(100, 100, false);
    up(320, 260, false);
    game.frames(3);
    EXPECT_EQ(gameState, GameState::Menu);
    EXPECT_TRUE(drawnTargetsShown());

    start(classicGame);
    tap(320, 260, false);
    tap(320, 260, true);
    game.frames(3);
    EXPECT_EQ(gameState, GameState::Menu);
    EXPECT_FALSE(drawnTargetsShown());
    EXPECT_FALSE(touchControlsShown());
}

// The stick holds A or D past a third of its travel, a button its key while a finger is on it,
// both at once; a finger let go or slid off lets go.
TEST_F(Pointer, aFingerOnAControlHoldsItsKeyWhileItStaysOnAndTwoFingersHoldTwoKeys) {
    startPlaying();
    const TouchCircle stick = at(TouchControl::Stick), stroke = at(TouchControl::Stroke);
    down(stick.x, stick.y);
    move(stick.x + 0.5f * stick.radius, stick.y);
    const float x = player.x;
    game.frames(30);
    EXPECT_TRUE(keyDown[keyD]);
    EXPECT_GT(player.x, x + 20.0f) << "the craft steered right";
    EXPECT_TRUE(touchControlsShown());

    down(stroke.x + 10.0f, stroke.y - 10.0f, true, secondFinger);
    game.frames(5);
    EXPECT_TRUE(keyDown[keyD] && keyDown[keyW]);

    move(stick.x + 0.1f * stick.radius, stick.y);  // back inside a quarter
    game.frames(1);
    EXPECT_FALSE(keyDown[keyD]);
    EXPECT_TRUE(keyDown[keyW]);
    move(stick.x - 0.6f * stick.radius, stick.y);
    move(320, 200, secondFinger);  // off the buttons
    game.frames(1);
    EXPECT_TRUE(keyDown[keyA]);
    EXPECT_FALSE(keyDown[keyW]);
    move(at(TouchControl::Throw).x, at(TouchControl::Throw).y, secondFinger);  // and on to the throw
    game.frames(1);
    EXPECT_TRUE(keyDown[keySpace]);

    up(stick.x, stick.y);
    up(320, 200, true, secondFinger);
    game.frames(1);
    EXPECT_FALSE(keyDown[keyA] || keyDown[keyD] || keyDown[keySpace] || keyDown[keyW]);
}

// A pause tap shorter than a frame is seen by one frame: play pauses and stays paused, and the
// next tap goes on. The mouse presses no control, nor shows them.
TEST_F(Pointer, aTapOnThePauseInsideOneFrameIsSeenOnceAndTheMouseDoesNotTouchTheControls) {
    startPlaying();
    const TouchCircle pause = at(TouchControl::Pause);
    tap(pause.x, pause.y, false);
    game.frames(2);
    EXPECT_FALSE(gamePaused());
    EXPECT_FALSE(touchControlsShown());

    tap(pause.x, pause.y);
    game.frames(1);
    EXPECT_TRUE(gamePaused());
    EXPECT_FALSE(keyDown[keyP]);
    game.frames(5);
    EXPECT_TRUE(gamePaused());
    tap(pause.x, pause.y);
    game.frames(1);
    EXPECT_FALSE(gamePaused());
}

// A key or a controller takes the controls away and lets go of what they held; a new touch
// brings them back. A window that loses the focus lets go, as the lift may never come; play
// left behind lets go too, and play come again waits for a new touch.
TEST_F(Pointer, aKeyAControllerALostFocusOrTheEndOfPlayLetsGoOfTheControls) {
    startPlaying();
    const TouchCircle stick = at(TouchControl::Stick), brake = at(TouchControl::Brake);
    down(stick.x, stick.y);
    move(stick.x + 0.6f * stick.radius, stick.y);
    game.frames(1);
    ASSERT_TRUE(keyDown[keyD]);
    game.press(keyShift);
    game.frames(1);
    EXPECT_FALSE(keyDown[keyD]);
    EXPECT_FALSE(touchControlsShown());
    game.release(keyShift);
    move(stick.x + 0.7f * stick.radius, stick.y);
    game.frames(1);
    EXPECT_FALSE(keyDown[keyD]) << "the controls are gone";
    up(stick.x, stick.y);

    down(brake.x, brake.y, true, secondFinger);
    game.frames(1);
    EXPECT_TRUE(touchControlsShown());
    EXPECT_TRUE(keyDown[keyS]);
    game.headless().queueEvent(padEvent(EventType::PadDown, 1, PadButton::Back));  // nothing in play
    game.frames(1);
    EXPECT_FALSE(keyDown[keyS]);
    EXPECT_FALSE(touchControlsShown());
    game.headless().queueEvent(padEvent(EventType::PadUp, 1, PadButton::Back));
    up(brake.x, brake.y, true, secondFinger);

    down(brake.x, brake.y, true, secondFinger);
    game.frames(1);
    ASSERT_TRUE(keyDown[keyS]);
    game.headless().queueEvent({EventType::FocusLost});
    game.frames(1);
    EXPECT_FALSE(keyDown[keyS]);
    EXPECT_TRUE(touchControlsShown()) << "still the player's way to play";
    up(brake.x, brake.y, true, secondFinger);

    down(brake.x, brake.y);
    game.frames(1);
    ASSERT_TRUE(keyDown[keyS]);
    currentLevel.virusesLeft = 0;  // the level is won at the next frame
    game.frames(1);
    EXPECT_EQ(gameState, GameState::LevelCompleted);
    EXPECT_FALSE(keyDown[keyS]);
    tap(320, 417, true, secondFinger);  // "Press C for the next level"
    game.frames(3);
    EXPECT_EQ(gameState, GameState::Playing);
    EXPECT_FALSE(keyDown[keyS]) << "the finger still down since the last level holds nothing";
    move(brake.x + 2.0f, brake.y);
    game.frames(1);
    EXPECT_FALSE(keyDown[keyS]) << "nor does it take the brake when it moves";
}

// ---- the drawing ----

namespace {

constexpr float slack = 4.0f;  // the driver blends in 8 bits

Colour pixelAtFrame(const std::vector<uint8_t>& picture, float x, float y) {
    return pixelOf(picture, viewWidth, int(x * toWindow), int((frameHeight - y) * toWindow));
}

// What a colour of the given grey and alpha leaves over a pixel.
Colour over(const Colour& under, float grey, float alpha) {
    return {under.r * (1 - alpha) + grey * alpha, under.g * (1 - alpha) + grey * alpha,
            under.b * (1 - alpha) + grey * alpha, 0};
}

class TouchControlsDrawn : public Pointer {
protected:
    // Paused play, the picture still from frame to frame: without the controls, then with them
    // after a touch that lands on none.
    void pausedWithAndWithout() {
        startPlaying();
        game.tap(keyP);
        ASSERT_TRUE(gamePaused());
        game.frames(1);
        without = game.readPicture();
        tap(320, 330);
        game.frames(1);
        ASSERT_TRUE(touchControlsShown());
        with = game.readPicture();
    }

    std::vector<uint8_t> without, with;
};

}  // namespace

// Each control is a translucent dark pad with a light rim where the controls table puts it; the
// picture elsewhere is untouched; a control held is lit; the stick's knob follows the finger.
TEST_F(TouchControlsDrawn, eachControlIsATranslucentPadWithARimAndTheRestOfThePictureIsUntouched) {
    pausedWithAndWithout();
    constexpr float padAlpha = 0.25f, rimAlpha = 0.5f;
    for (int i = 0; i < int(TouchControl::Count); i++) {
        SCOPED_TRACE("control " + std::to_string(i));
        const TouchCircle c = at(TouchControl(i));
        for (const float angle : {0.8f, 2.4f, 3.9f, 5.5f}) {  // between the signs, which stand across and up
            const float fx = c.x + 0.75f * c.radius * std::cos(angle), fy = c.y + 0.75f * c.radius * std::sin(angle);
            const Colour under = pixelAtFrame(without, fx, fy);
            EXPECT_LE(colourDistance(pixelAtFrame(with, fx, fy), over(under, 0.0f, padAlpha)), slack) << "the pad";
            const float rx = c.x + (c.radius - 1.5f) * std::cos(angle), ry = c.y + (c.radius - 1.5f) * std::sin(angle);
            EXPECT_LE(colourDistance(pixelAtFrame(with, rx, ry), over(pixelAtFrame(without, rx, ry), 255.0f, rimAlpha)),
                      slack + 2.0f)
                << "the rim";
        }
    }
    // Away from the controls and from the drawn targets the pause shows (sound, music), nothing changed.
    int compared = 0, changed = 0;
    for (float y = 2; y < frameHeight; y += 6)
        for (float x = 2; x < frameWidth; x += 6) {
            bool near = x < 120 && y < 68;  // the drawn targets in the top left corner
            for (int i = 0; i < int(TouchControl::Count); i++) {
                const TouchCircle c = at(TouchControl(i));
                near = near || std::hypot(x - c.x, y - c.y) < c.radius + 2.0f;
            }
            if (near) continue;
            compared++;
            changed += colourDistance(pixelAtFrame(with, x, y), pixelAtFrame(without, x, y)) > 1.0f;
        }
    EXPECT_GT(compared, 5000);
    EXPECT_EQ(changed, 0);
    EXPECT_GT(colourDistance(pixelAtFrame(with, 32, 36), pixelAtFrame(without, 32, 36)), 40.0f) << "the sound target";

    // The brake held is lit; the stick's knob stands where the finger took it.
    const TouchCircle brake = at(TouchControl::Brake), stick = at(TouchControl::Stick);
    down(brake.x, brake.y, true, secondFinger);
    down(stick.x, stick.y);
    move(stick.x + 30.0f, stick.y);
    game.frames(1);
    const std::vector<uint8_t> held = game.readPicture();
    const float bx = brake.x + 0.53f * brake.radius, by = brake.y + 0.53f * brake.radius;
    EXPECT_LE(colourDistance(pixelAtFrame(held, bx, by), over(pixelAtFrame(without, bx, by), 255.0f, 0.3f)), slack);
    const Colour knobSide = pixelAtFrame(held, stick.x + 30.0f, stick.y);
    const Colour otherSide = pixelAtFrame(held, stick.x - 30.0f, stick.y);
    EXPECT_GT(knobSide.r + knobSide.g + knobSide.b, otherSide.r + otherSide.g + otherSide.b + 150.0f);
}

// The controls stand only in play: on a screen a touch shows its drawn targets and nothing else,
// and in classic the picture is the design's whatever is touched.
TEST_F(TouchControlsDrawn, aScreenShowsOnlyItsDrawnTargetsAndClassicNothing) {
    for (const Extras& additions : {everyAddition, classicGame}) {
        start(additions);
        game.frames(2);
        const std::vector<uint8_t> before = game.readPicture();
        tap(500, 120);  // on nothing of the menu's
        game.frames(1);
        const std::vector<uint8_t> after = game.readPicture();
        const float soundX = 32, soundY = 448;  // the menu's drawn sound target, at its foot
        const float moved = colourDistance(pixelAtFrame(after, soundX, soundY), pixelAtFrame(before, soundX, soundY));
        const TouchCircle stick = at(TouchControl::Stick);
        const float stickRim = colourDistance(pixelAtFrame(after, stick.x, stick.y + stick.radius - 1.5f),
                                              pixelAtFrame(before, stick.x, stick.y + stick.radius - 1.5f));
        EXPECT_LE(stickRim, 1.0f) << "no controls on a screen";
        if (additions.classic) {
            EXPECT_EQ(after, before);
        } else {
            EXPECT_GT(moved, 40.0f);
        }
    }
}
