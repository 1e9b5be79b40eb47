// states.cpp -- scene initialisation, the level test, the six screens and their keys
#include "flow/states.h"

#include <GL/gl.h>

#include <iterator>

#include "assets/sprites.h"
#include "assets/textures.h"
#include "flow/frame.h"
#include "flow/scene.h"
#include "game/levels.h"
#include "game/player.h"
#include "game/projectile.h"
#include "game/sounds.h"
#include "platform/keys.h"
#include "platform/timer.h"
#include "world/level.h"

GameState gameState = GameState::Menu;

static bool firstFrameToCome = false;  // initScene's first frame, the menu, is still to be drawn

// ---- scene initialisation ----

// All ten pictures are read before the first frame, and the first that cannot be is reported
// then; but the first frame, the menu, shows two of them, so the other eight are uploaded at the
// next frame, once it is up (drawFrame).
bool initScene() {
    if (!loadTextures(TextureUpload::MenuFirst)) return false;
    firstFrameToCome = true;
    buildSprites();
    buildLevels(textures.backgroundTexture.textureName);
    currentLevel = copyLevel(levelIndex);
    timerStart();

    glEnable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);

    gameState = GameState::Menu;
    resetProjectiles();
    return true;
}

// ---- screens ----

// A button: its rectangle on the 640 x 480 frame and its band of the buttons picture.
struct Button {
    float x0, y0, x1, y1;
    float t0, t1;
};

// Bottom one first, as they are drawn.
constexpr Button menuButtons[] = {
    {240, 80, 400, 120, 0.375f, 0.5f},    // Exit
    {240, 140, 400, 180, 0.75f, 0.875f},  // Controls
    {240, 200, 400, 240, 0.625f, 0.75f},  // Help
    {240, 260, 400, 300, 0.5f, 0.625f},   // Play
};
constexpr Button backToMenuButton[] = {{460, 20, 620, 60, 0.875f, 1.0f}};  // Help and Controls

// Draws a screen's picture over the whole frame, then its buttons, if any.
static void drawScreen(const TextureImage& picture, const Button* buttons = nullptr, int buttonCount = 0) {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    loadFrameView();

    glBindTexture(GL_TEXTURE_2D, picture.textureName);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    drawTexturedQuad(0, 0, frameWidth, frameHeight, 0, 1);

    if (buttonCount > 0) {
        glBindTexture(GL_TEXTURE_2D, textures.buttonsTexture.textureName);
        for (int i = 0; i < buttonCount; i++) {
            const Button& b = buttons[i];
            drawTexturedQuad(b.x0, b.y0, b.x1, b.y1, b.t0, b.t1);
        }
    }
    glPopMatrix();
}

static void drawMenuScreen() { drawScreen(textures.menuTexture, menuButtons, int(std::size(menuButtons))); }
static void drawHelpScreen() { drawScreen(textures.helpTexture, backToMenuButton, int(std::size(backToMenuButton))); }
static void drawControlsScreen() {
    drawScreen(textures.controlsTexture, backToMenuButton, int(std::size(backToMenuButton)));
}
static void drawGameOverScreen() { drawScreen(textures.gameOverTexture); }
static void drawLevelCompletedScreen() { drawScreen(textures.levelCompletedTexture); }
static void drawGameCompletedScreen() { drawScreen(textures.gameCompletedTexture); }

// ---- the frame ----

void drawFrame(bool still) {
    // Held still, the clock is too, so that the stillness never reaches the rules as one long step.
    if (still) holdFrameClock();
    else tickFrameDelta();
    const float dt = frameDelta;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // The game scene is never drawn with nothing left to destroy.
    if (gameState == GameState::Playing && currentLevel.virusesLeft == 0) {
        const bool lastLevel = levelIndex != 0;
        gameState = lastLevel ? GameState::GameCompleted : GameState::LevelCompleted;
        reportedSounds.report(lastLevel ? Sound::GameCompleted : Sound::LevelCompleted);
    }

    if (!(firstFrameToCome && gameState == GameState::Menu)) finishTextures();
    firstFrameToCome = false;

    switch (gameState) {
    case GameState::Menu: drawMenuScreen(); break;
    case GameState::Help: drawHelpScreen(); break;
    case GameState::Controls: drawControlsScreen(); break;
    case GameState::Playing:
        if (still) drawStillScene();
        else drawGameScene(dt);
        break;
    case GameState::GameOver: drawGameOverScreen(); break;
    case GameState::LevelCompleted: drawLevelCompletedScreen(); break;
    case GameState::GameCompleted: drawGameCompletedScreen(); break;
    }
}

// ---- keys ----

// Only the craft's place, motion and health start again; its head orb, throw latch, tilt and spin
// carry over.
void resetPlayer() {
    Player start;
    player.x = start.x;
    player.y = start.y;
    player.vx = start.vx;
    player.vy = start.vy;
    player.ax = start.ax;
    player.ay = start.ay;
    player.health = start.health;
}

// Each screen tests its keys in the table's order and every key found down acts, so the last one
// wins. No screen reacts to the key that led into it, so a key still held does nothing there.
static GameState afterScreenKeys(GameState screen) {
    GameState next = screen;
    for (const ScreenKey& row : screenKeys)
        if (row.screen == screen && keyDown[row.key]) next = row.leadsTo;
    return next;
}

static void menuKeys() {
    gameState = afterScreenKeys(GameState::Menu);
    if (keyDown[keyE] && !keyDown[keyEscape]) {  // once: the loop ends the program in the next pass
        keyDown[keyEscape] = true;
        reportedSounds.report(Sound::ScreenKey);
    }
}

// Only a rebuild gives the shared orbs and viruses back.
static void gameOverKeys() {
    if (afterScreenKeys(GameState::GameOver) == GameState::GameOver) return;
    resetPlayer();
    buildLevels(textures.backgroundTexture.textureName);
    levelIndex = 0;
    currentLevel = copyLevel(0);
    gameState = GameState::Menu;
}

// The second level has not been played yet, so it needs no rebuild.
static void levelCompletedKeys() {
    if (afterScreenKeys(GameState::LevelCompleted) == GameState::LevelCompleted) return;
    levelIndex += 1;
    currentLevel = copyLevel(levelIndex);
    resetPlayer();
    gameState = GameState::Playing;
}


static void playingKeys(float dt) {
    if (handlePlayingKeys(dt).healthRanOut) {
        gameState = GameState::GameOver;
        reportedSounds.report(Sound::GameOver);
    }
}


// Start moves on to play (or the next level), Back goes to the menu: the keys the table gives for
// those moves.
static int keyLeadingTo(GameState screen, GameState leadsTo) {
    if (screen == GameState::Playing) return noKey;  // Start and Back do nothing in play
    for (const ScreenKey& row : screenKeys)
        if (row.screen == screen && row.leadsTo == leadsTo) return row.key;
    return noKey;
}

int forwardKeyOf(GameState state) { return keyLeadingTo(state, GameState::Playing); }
int backKeyOf(GameState state) { return keyLeadingTo(state, GameState::Menu); }

void handleStateKeys(float dt) {
    const GameState before = gameState;
    switch (gameState) {
    case GameState::Menu: menuKeys(); break;
    case GameState::Help:
    case GameState::Controls:
    case GameState::GameCompleted: gameState = afterScreenKeys(gameState); break;
    case GameState::Playing: playingKeys(dt); return;
    case GameState::GameOver: gameOverKeys(); break;
    case GameState::LevelCompleted: levelCompletedKeys(); break;
    }
    if (gameState != before) reportedSounds.report(Sound::ScreenKey);  // a screen's key took effect
}
