// screen_targets.cpp -- the screens' keys as places to press, measured from the pictures' sources
#include "additions/screen_targets.h"

#include <algorithm>
#include <cmath>

#include "additions/options.h"
#include "additions/pause.h"
#include "flow/states.h"
#include "platform/keys.h"

TargetScreen targetScreenNow() {
    if (optionsOpen()) return TargetScreen::Options;  // over the menu or a paused game
    switch (gameState) {
    case GameState::Menu: return TargetScreen::Menu;
    case GameState::Help: return TargetScreen::Help;
    case GameState::Controls: return TargetScreen::Controls;
    case GameState::GameOver: return TargetScreen::GameOver;
    case GameState::LevelCompleted: return TargetScreen::LevelCompleted;
    case GameState::GameCompleted: return TargetScreen::GameCompleted;
    case GameState::Playing: break;
    }
    return gamePaused() ? TargetScreen::Paused : TargetScreen::None;
}

// A caption's box is its ink, measured from art/*.svg in DejaVu's metrics (and from the buttons'
// and panels' own rectangles); the mouse may miss the ink by this much.
constexpr float captionMargin = 3.0f;

// The drawn targets are 48 units square, in corners the pictures leave empty: the top ones on
// most screens, the menu's foot, where its title fills the top; on "Paused" the top left, as
// the touch controls' pause stands at the top right.
constexpr FrameBox topFirst = {8, 12, 56, 60};
constexpr FrameBox topSecond = {64, 12, 112, 60};
constexpr FrameBox topThird = {520, 12, 568, 60};
constexpr FrameBox topFourth = {584, 12, 632, 60};
constexpr FrameBox footFirst = {8, 424, 56, 472};
constexpr FrameBox footSecond = {64, 424, 112, 472};

// The pause's keys, "P  play on     O  options     Esc  quit     F1  window or full screen":
// additions/overlays.cpp centres the caption's 356.5 units at 320 with its 16-unit row from 250
// down, and the keys' ink lies at these units from its left (Data/extras.tga).
constexpr float pausedKeysLeft = 141.75f;
constexpr float pausedKeysTop = 252.5f;
constexpr float pausedKeysBottom = 263.5f;
constexpr FrameBox pausedKey(float inkFrom, float inkTo) {
    return {pausedKeysLeft + inkFrom, pausedKeysTop, pausedKeysLeft + inkTo, pausedKeysBottom};
}

constexpr ScreenTarget targets[] = {
    // The menu's buttons (flow/states.cpp draws them there) and its foot line, "F1 full screen /
    // window · Esc quit", 13 units high, centred at 320 on the line at 462.
    {TargetScreen::Menu, keyP, TargetLook::Caption, {240, 180, 400, 220}},
    {TargetScreen::Menu, keyH, TargetLook::Caption, {240, 240, 400, 280}},
    {TargetScreen::Menu, keyC, TargetLook::Caption, {240, 300, 400, 340}},
    {TargetScreen::Menu, keyE, TargetLook::Caption, {240, 360, 400, 400}},
    {TargetScreen::Menu, keyF1, TargetLook::Caption, {213.5f, 452, 362.5f, 463.5f}},
    {TargetScreen::Menu, keyEscape, TargetLook::Caption, {375, 452, 426.5f, 465}},
    // The additions' "O  options" at the end of that line (additions/screen_keys.cpp).
    {TargetScreen::Menu, keyO, TargetLook::Caption, {540, 450, 606.5f, 466.5f}},
    {TargetScreen::Menu, keyN, TargetLook::Sound, footFirst},
    {TargetScreen::Menu, keyU, TargetLook::Music, footSecond},
    // Help: the Menu button and the last line, "P play · C controls", 15 units high from 30 on
    // the line at 446.
    {TargetScreen::Help, keyM, TargetLook::Caption, {460, 420, 620, 460}},
    {TargetScreen::Help, keyP, TargetLook::Caption, {30, 434.5f, 75.5f, 449}},
    {TargetScreen::Help, keyC, TargetLook::Caption, {90, 434.5f, 165, 449}},
    {TargetScreen::Help, keyN, TargetLook::Sound, topFirst},
    {TargetScreen::Help, keyU, TargetLook::Music, topSecond},
    {TargetScreen::Help, keyF1, TargetLook::Window, topThird},
    {TargetScreen::Help, keyEscape, TargetLook::Quit, topFourth},
    // Controls: the Menu button, and each row of a key the screen answers from its key cap to the
    // end of its words, with the controller's button the additions draw beside P and M; the
    // additions' own rows of N and U (additions/screen_keys.cpp).
    {TargetScreen::Controls, keyM, TargetLook::Caption, {460, 420, 620, 460}},
    {TargetScreen::Controls, keyP, TargetLook::Caption, {352, 128, 606, 156}},
    {TargetScreen::Controls, keyH, TargetLook::Caption, {352, 166, 433, 194}},
    {TargetScreen::Controls, keyM, TargetLook::Caption, {352, 280, 606, 308}},
    {TargetScreen::Controls, keyF1, TargetLook::Caption, {30, 392, 221.5f, 420}},
    {TargetScreen::Controls, keyEscape, TargetLook::Caption, {30, 432, 107.5f, 460}},
    {TargetScreen::Controls, keyN, TargetLook::Caption, {248, 390, 394, 422}},
    {TargetScreen::Controls, keyU, TargetLook::Caption, {248, 430, 393, 462}},
    // The three screens of an end: their panel, "Press M for the menu" or "Press C for the next level".
    {TargetScreen::GameOver, keyM, TargetLook::Caption, {170, 392, 470, 442}},
    // The additions' "R  try again at once" under the try's line, 115 units of the 160 that
    // additions/overlays.cpp centres with a controller's Start beside it, 16 high from 404 up.
    {TargetScreen::GameOver, keyR, TargetLook::Caption, {240, 60, 355, 76}},
    {TargetScreen::GameOver, keyN, TargetLook::Sound, topFirst},
    {TargetScreen::GameOver, keyU, TargetLook::Music, topSecond},
    {TargetScreen::GameOver, keyF1, TargetLook::Window, topThird},
    {TargetScreen::GameOver, keyEscape, TargetLook::Quit, topFourth},
    {TargetScreen::LevelCompleted, keyC, TargetLook::Caption, {150, 392, 490, 442}},
    {TargetScreen::LevelCompleted, keyN, TargetLook::Sound, topFirst},
    {TargetScreen::LevelCompleted, keyU, TargetLook::Music, topSecond},
    {TargetScreen::LevelCompleted, keyF1, TargetLook::Window, topThird},
    {TargetScreen::LevelCompleted, keyEscape, TargetLook::Quit, topFourth},
    {TargetScreen::GameCompleted, keyM, TargetLook::Caption, {170, 400, 470, 450}},
    {TargetScreen::GameCompleted, keyN, TargetLook::Sound, topFirst},
    {TargetScreen::GameCompleted, keyU, TargetLook::Music, topSecond},
    {TargetScreen::GameCompleted, keyF1, TargetLook::Window, topThird},
    {TargetScreen::GameCompleted, keyEscape, TargetLook::Quit, topFourth},
    // Paused: the keys under the word.
    {TargetScreen::Paused, keyP, TargetLook::Caption, pausedKey(3.5f, 56.5f)},
    {TargetScreen::Paused, keyO, TargetLook::Caption, pausedKey(75.0f, 131.0f)},
    {TargetScreen::Paused, keyEscape, TargetLook::Caption, pausedKey(149.5f, 196.0f)},
    {TargetScreen::Paused, keyF1, TargetLook::Caption, pausedKey(214.5f, 353.0f)},
    {TargetScreen::Paused, keyN, TargetLook::Sound, topFirst},
    {TargetScreen::Paused, keyU, TargetLook::Music, topSecond},
};

std::span<const ScreenTarget> screenTargets() { return targets; }

// How far a point lies outside the box the pointer may press, 0 inside it.
static float distanceOutside(const ScreenTarget& target, float x, float y) {
    const float margin = target.look == TargetLook::Caption ? captionMargin : 0.0f;
    const float dx = std::max({target.box.left - margin - x, 0.0f, x - target.box.right - margin});
    const float dy = std::max({target.box.top - margin - y, 0.0f, y - target.box.bottom - margin});
    return std::sqrt(dx * dx + dy * dy);
}

const ScreenTarget* targetAt(TargetScreen screen, float x, float y, bool finger, bool drawnShown) {
    const ScreenTarget* nearest = nullptr;
    float nearestDistance = finger ? fingerReach : 0.0f;
    for (const ScreenTarget& target : targets) {
        if (target.screen != screen || (target.look != TargetLook::Caption && !drawnShown)) continue;
        const float distance = distanceOutside(target, x, y);
        if (distance <= nearestDistance && (!nearest || distance < nearestDistance)) {
            nearest = &target;
            nearestDistance = distance;
        }
    }
    return nearest;
}
