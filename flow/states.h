// states.h -- the game's seven states, scene initialisation and the per-pass draw and key dispatch
#pragma once

#include <cstdint>

#include "platform/keys.h"

enum class GameState : int32_t {
    Menu = 0,
    Help = 1,
    Controls = 2,
    Playing = 3,
    GameOver = 4,
    LevelCompleted = 5,
    GameCompleted = 6,
};

extern GameState gameState;  // Menu at start; set by the keys, the level test and the end of health

bool initScene();        // for every new window: pictures, sprites, levels, clock, OpenGL state
// One frame's picture into the back buffer; notices a won level first. Still (for play held
// still from above): the frame clock held and the scene drawn as it stands, nothing moved.
void drawFrame(bool still = false);
// The current state's key handling; in play also the world's step of dt seconds, the pass's frameDelta.
void handleStateKeys(float dt);

// The keys of the screens: on screen, key leads to leadsTo. Play has keys of its own (game/player.h).
// The Controls picture, the manual page and the README list the same keys (tests/keys_test.py).
struct ScreenKey {
    GameState screen;
    int key;
    GameState leadsTo;
};
inline constexpr ScreenKey screenKeys[] = {
    {GameState::Menu, keyH, GameState::Help},
    {GameState::Menu, keyC, GameState::Controls},
    {GameState::Menu, keyP, GameState::Playing},
    {GameState::Help, keyM, GameState::Menu},
    {GameState::Help, keyC, GameState::Controls},
    {GameState::Help, keyP, GameState::Playing},
    {GameState::Controls, keyM, GameState::Menu},
    {GameState::Controls, keyH, GameState::Help},
    {GameState::Controls, keyP, GameState::Playing},
    {GameState::GameOver, keyM, GameState::Menu},
    {GameState::LevelCompleted, keyC, GameState::Playing},
    {GameState::GameCompleted, keyM, GameState::Menu},
};

// What a controller's Start and Back press on each screen: the key that moves on from it and the
// one that goes back, or -1. In play both do nothing, so a held Start cannot carry into the next
// screen's choice.
int forwardKeyOf(GameState state);
int backKeyOf(GameState state);

void resetPlayer();  // the craft back at the start with full health, still and unsteered
