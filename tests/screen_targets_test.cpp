// screen_targets_test.cpp -- every key a screen answers has a place to press, that place is its caption,
// and a point of the window or of the browser's scaled canvas lands where the player sees it
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "additions/screen_targets.h"
#include "additions/touch.h"
#include "flow/frame.h"
#include "flow/states.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "support/game_driver.h"

namespace {

constexpr TargetScreen allScreens[] = {TargetScreen::Menu,           TargetScreen::Help,     TargetScreen::Controls,
                                       TargetScreen::GameOver,       TargetScreen::LevelCompleted,
                                       TargetScreen::GameCompleted,  TargetScreen::Paused};

TargetScreen screenOf(GameState state) {
    switch (state) {
    case GameState::Menu: return TargetScreen::Menu;
    case GameState::Help: return TargetScreen::Help;
    case GameState::Controls: return TargetScreen::Controls;
    case GameState::GameOver: return TargetScreen::GameOver;
    case GameState::LevelCompleted: return TargetScreen::LevelCompleted;
    case GameState::GameCompleted: return TargetScreen::GameCompleted;
    case GameState::Playing: break;
    }
    return TargetScreen::Paused;
}

// The keys each screen answers: its own (the screens' table, E on the menu, the pause keys while
// paused), the additions' O for the options and R to try again, and the ones every screen answers.
std::set<int> keysAnswered(TargetScreen screen) {
    std::set<int> keys = {keyF1, keyN, keyU, keyEscape};
    for (const ScreenKey& row : screenKeys)
        if (screenOf(row.screen) == screen) keys.insert(row.key);
    if (screen == TargetScreen::Menu) keys.insert(keyE);
    if (screen == TargetScreen::Paused) keys.insert(keyP);
    if (screen == TargetScreen::Menu || screen == TargetScreen::Paused) keys.insert(keyO);
    if (screen == TargetScreen::GameOver) keys.insert(keyR);
    return keys;
}

bool overlap(const FrameBox& a, const FrameBox& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

FrameBox grown(const FrameBox& box, float by) { return {box.left - by, box.top - by, box.right + by, box.bottom + by}; }

std::string nameOf(const ScreenTarget& target) {
    return "screen " + std::to_string(int(target.screen)) + ", key " + std::to_string(target.key);
}

}  // namespace

// Each key a screen answers, and no other, can be pressed there; targets of a screen do not
// overlap, the mouse's margin of a caption included, and lie inside the frame.
TEST(ScreenTargets, everyKeyAScreenAnswersHasOneTargetAndNoOtherKeyHasAny) {
    for (const TargetScreen screen : allScreens) {
        SCOPED_TRACE("screen " + std::to_string(int(screen)));
        std::set<int> keys;
        std::vector<FrameBox> boxes;
        for (const ScreenTarget& target : screenTargets()) {
            if (target.screen != screen) continue;
            keys.insert(target.key);
            EXPECT_GE(target.box.left, 0.0f) << nameOf(target);
            EXPECT_GE(target.box.top, 0.0f) << nameOf(target);
            EXPECT_LE(target.box.right, frameWidth) << nameOf(target);
            EXPECT_LE(target.box.bottom, frameHeight) << nameOf(target);
            EXPECT_LT(target.box.left, target.box.right) << nameOf(target);
            EXPECT_LT(target.box.top, target.box.bottom) << nameOf(target);
            for (const FrameBox& other : boxes) EXPECT_FALSE(overlap(grown(target.box, 3.0f), other)) << nameOf(target);
            boxes.push_back(grown(target.box, 3.0f));
        }
        EXPECT_EQ(keys, keysAnswered(screen));
    }
    for (const ScreenTarget& target : screenTargets()) EXPECT_NE(target.screen, TargetScreen::None);
}

// The mouse presses what it is on, and a caption a little outside its ink; a finger the nearest
// target within its reach; the drawn targets only while they are drawn; another screen's never.
TEST(ScreenTargets, theMousePressesWhatItIsOnAFingerTheNearestWithinReach) {
    const struct {
        const char* what;
        TargetScreen screen;
        float x, y;
        bool finger, drawnShown;
        int key;  // noKey: nothing
    } cases[] = {
        {"the menu's Help button", TargetScreen::Menu, 320, 260, false, false, keyH},
        {"just above Play, within the margin", TargetScreen::Menu, 300, 178, false, false, keyP},
        {"between Play and Help", TargetScreen::Menu, 320, 230, false, false, noKey},
        {"between them, for a finger: the nearer", TargetScreen::Menu, 320, 226, true, false, keyP},
        {"far from any button, for a finger", TargetScreen::Menu, 120, 120, true, false, noKey},
        {"Help's 'C controls'", TargetScreen::Help, 120, 442, false, false, keyC},
        {"Help's 'P play'", TargetScreen::Help, 50, 442, false, false, keyP},
        {"the Menu button on Controls", TargetScreen::Controls, 540, 440, false, false, keyM},
        {"the 'H help' row", TargetScreen::Controls, 420, 180, false, false, keyH},
        {"the 'E exit' row, which Controls does not answer", TargetScreen::Controls, 400, 256, false, false, noKey},
        {"Game Over's panel", TargetScreen::GameOver, 320, 417, false, false, keyM},
        {"the same place on Level Completed", TargetScreen::LevelCompleted, 320, 417, false, false, keyC},
        {"Game Over's panel is not Help's", TargetScreen::Help, 320, 417, false, false, noKey},
        {"'P play on' while paused", TargetScreen::Paused, 170, 258, false, false, keyP},
        {"'O options' while paused", TargetScreen::Paused, 245, 258, false, false, keyO},
        {"'Esc quit' while paused", TargetScreen::Paused, 310, 258, false, false, keyEscape},
        {"the drawn sound target, not drawn", TargetScreen::Help, 32, 36, false, false, noKey},
        {"the drawn sound target, drawn", TargetScreen::Help, 32, 36, false, true, keyN},
        {"the drawn music target on the menu", TargetScreen::Menu, 88, 448, true, true, keyU},
        {"nothing in play", TargetScreen::None, 320, 260, true, true, noKey},
    };
    for (const auto& c : cases) {
        const ScreenTarget* target = targetAt(c.screen, c.x, c.y, c.finger, c.drawnShown);
        EXPECT_EQ(target ? target->key : noKey, c.key) << c.what;
    }
}

// A point of the client area, or of the canvas as the browser shows it (CSS pixels from its top
// left, which the web platform makes the canvas's own), on the frame.
TEST(WindowToFrame, aPointLandsOnTheFrameWhereverTheFrameIsShownAndHowLarge) {
    const struct {
        const char* what;
        float x, y;                       // where the pointer is, in the pixels it comes in
        float shownWidth, shownHeight;    // CSS pixels the canvas takes on the page; 0: a native window
        int clientWidth, clientHeight;    // the window's client area, or the canvas's own size
        float frameX, frameY;
    } cases[] = {
        {"the first window's middle", 400, 300, 0, 0, 800, 600, 320, 240},
        {"its top left", 0, 0, 0, 0, 800, 600, 0, 0},
        {"its bottom right", 800, 600, 0, 0, 800, 600, 640, 480},
        {"the menu's Help, in the first window", 400, 325, 0, 0, 800, 600, 320, 260},
        {"F1's window, one pixel a unit", 123, 456, 0, 0, 640, 480, 123, 456},
        {"a window stretched wide", 500, 125, 0, 0, 1000, 250, 320, 240},
        {"full screen at the first window's mode", 200, 450, 0, 0, 800, 600, 160, 360},
        // In the browser's full screen the stage fills a 1920 x 1080 screen and the canvas, 4:3,
        // stands in its middle, 1440 x 1080, with bars either side that are not the canvas.
        {"a letterboxed full screen canvas, its middle", 720, 540, 1440, 1080, 800, 600, 320, 240},
        {"a letterboxed full screen canvas, its right edge", 1440, 270, 1440, 1080, 800, 600, 640, 120},
        {"a letterboxed canvas after F1", 360, 810, 1440, 1080, 640, 480, 160, 360},
        // A phone held in landscape: the 800 x 600 canvas scaled down to 464 x 348 CSS pixels.
        {"a phone's CSS-scaled canvas, its middle", 232, 174, 464, 348, 800, 600, 320, 240},
        {"a phone's canvas, the menu's Play", 232, 145, 464, 348, 800, 600, 320, 200},
        {"a desktop page's canvas at one pixel each", 400, 325, 800, 600, 800, 600, 320, 260},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        float x = c.x, y = c.y;
        if (c.shownWidth > 0) {
            const SurfacePoint drawn =
                drawnPointOf(c.x, c.y, c.shownWidth, c.shownHeight, c.clientWidth, c.clientHeight);
            x = drawn.x;
            y = drawn.y;
        }
        const FramePoint at = framePointOf(x, y, c.clientWidth, c.clientHeight);
        EXPECT_FLOAT_EQ(at.x, c.frameX);
        EXPECT_FLOAT_EQ(at.y, c.frameY);
    }
    // A minimised window has no client area: nothing can be pressed on it.
    const FramePoint nowhere = framePointOf(10, 10, 0, 0);
    EXPECT_EQ(targetAt(TargetScreen::Menu, nowhere.x, nowhere.y, true, true), nullptr);
}

// Measured against what the player sees: each caption target, over the frame the loop draws at
// 800 x 600, holds bright ink (the caption's letters, a key cap, a button's rim) that spans most
// of its width and a good part of its height (the end screens' panels hold one line of words in
// 50 units), so that a box in the wrong place or far too large is caught.
TEST(ScreenTargets, eachCaptionTargetHoldsItsCaptionInTheFrameTheLoopDraws) {
    constexpr int width = 800, height = 600;
    constexpr float bright = 190.0f;     // the captions' light letters; the pictures' walls are dark
    constexpr float leastAcross = 0.5f;  // share of its box the ink spans
    constexpr float leastDown = 0.25f;
    GameDriver game;
    for (const TargetScreen screen : allScreens) {
        SCOPED_TRACE("screen " + std::to_string(int(screen)));
        ASSERT_TRUE(game.start(driverFrameSeconds, false, everyAddition));
        if (screen == TargetScreen::Paused) {
            game.play();
            game.clearStage();
            game.frames(1);
            game.tap(keyP);
            ASSERT_EQ(targetScreenNow(), TargetScreen::Paused);
        } else {
            for (const ScreenKey& row : screenKeys)
                if (screenOf(row.screen) == screen) gameState = row.screen;
            game.frames(2);  // the first frame after the menu uploads the rest of the pictures
        }
        ASSERT_EQ(targetScreenNow(), screen);
        game.frames(1);
        const std::vector<uint8_t> frame = game.readPicture();
        ASSERT_EQ(game.viewWidth(), width);
        for (const ScreenTarget& target : screenTargets()) {
            if (target.screen != screen || target.look != TargetLook::Caption) continue;
            SCOPED_TRACE(nameOf(target));
            float left = frameWidth, right = 0, top = frameHeight, bottom = 0;
            for (int py = 0; py < height; py++)
                for (int px = 0; px < width; px++) {
                    const float x = (float(px) + 0.5f) * frameWidth / width;
                    const float y = frameHeight - (float(py) + 0.5f) * frameHeight / height;
                    if (!target.box.contains(x, y)) continue;
                    const Colour c = pixelOf(frame, width, px, py);
                    if (std::max({c.r, c.g, c.b}) < bright) continue;
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            ASSERT_LT(left, right) << "no ink in the target";
            EXPECT_GE(right - left, leastAcross * (target.box.right - target.box.left));
            EXPECT_GE(bottom - top, leastDown * (target.box.bottom - target.box.top));
        }
    }
}
