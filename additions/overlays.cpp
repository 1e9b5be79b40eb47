// overlays.cpp -- over the finished picture: the flash, the HUD numbers, lessons, pause, tips, added keys
#include "additions/overlays.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "additions/captions.h"
#include "additions/extras.h"
#include "additions/feel.h"
#include "additions/lessons.h"
#include "additions/pause.h"
#include "additions/screen_keys.h"
#include "assets/sprites.h"
#include "flow/frame.h"
#include "flow/scene.h"
#include "flow/states.h"
#include "game/notices.h"
#include "game/player.h"
#include "world/level.h"

constexpr float lessonBottom = 40.0f;  // in the black band between the HUD's bars and the tunnel
constexpr float lessonHeight = 16.0f;  // a caption row's natural height
constexpr float veilAlpha = 0.55f;     // the paused scene shows through, dimmed
constexpr float pausedBottom = 250.0f;
constexpr float pausedHeight = 40.0f;
constexpr float pausedKeysBottom = 214.0f;
constexpr float pausedKeysHeight = 16.0f;
constexpr float tipBottom = 10.0f;     // under the Game Over picture's own words
constexpr float tipHeight = 16.0f;
constexpr float centreX = frameWidth / 2;

constexpr float flashGreen = 0.25f;  // the hit flash's light: red, a little warm
constexpr float flashBlue = 0.2f;
constexpr float flashScale = 1.15f;  // a little larger than the craft, so that it rims it

constexpr float numbersRight = 634.0f;      // the HUD's numbers end here, right-aligned in their bar
constexpr float numbersHeight = barHeight;  // a digit's cell is as high as its bar
constexpr float wholePercent = 100.0f;

constexpr Caption lessonCaptions[lessonKinds] = {Caption::HintCollect, Caption::HintThrow,   Caption::HintStroke,
                                                 Caption::HintBarrier, Caption::HintShooter, Caption::HintHopper};

static void drawVeil() {
    glDisable(GL_TEXTURE_2D);
    glColor4f(0.0f, 0.0f, 0.0f, veilAlpha);
    glBegin(GL_QUADS);
    glVertex2f(0, 0);
    glVertex2f(frameWidth, 0);
    glVertex2f(frameWidth, frameHeight);
    glVertex2f(0, frameHeight);
    glEnd();
    glEnable(GL_TEXTURE_2D);
}

static Caption tipFor(Hurt hurt) {
    switch (hurt) {
    case Hurt::Barrier: return Caption::TipBarrier;
    case Hurt::Virus: return Caption::TipTouch;
    case Hurt::Shot: return Caption::TipShot;
    case Hurt::Nothing: break;
    }
    return Caption::TipGeneral;
}

// The craft's body again in red light over it, fading: a hit is seen where the eye is.
static void drawHitFlash(float strength) {
    Sprite glow = playerSprite;
    glow.red = 1.0f;
    glow.green = flashGreen;
    glow.blue = flashBlue;
    resetBoundTexture();  // the HUD bound its own texture since the craft was drawn
    loadWorldView();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    drawSpriteScaled(glow, craftDrawnAt.x, craftDrawnAt.y, player.spin, flashScale, strength);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

int healthPercent(float health) {
    if (health <= 0.0f) return 0;
    return std::clamp(int(std::lround(health * wholePercent)), 1, int(wholePercent));
}

// What the bars show, in numbers at their right ends: viruses left of the level's count, and
// health as a share.
static void drawHudNumbers() {
    char text[16];
    std::snprintf(text, sizeof text, "%d/%d", int(currentLevel.virusesLeft), int(currentLevel.killableCount));
    drawCaptionText(text, numbersRight, barHeight, numbersHeight);
    std::snprintf(text, sizeof text, "%d%%", healthPercent(player.health));
    drawCaptionText(text, numbersRight, 0.0f, numbersHeight);
}

void drawOverlays() {
    if (!extras.additions()) return;
    if (gameState == GameState::Playing) {
        if (const float flash = craftFlash(); flash > 0.0f) drawHitFlash(flash);
    }
    if (!captionsLoaded()) return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    loadFrameView();
    if (gameState == GameState::Playing) drawHudNumbers();
    if (gameState == GameState::Playing && gamePaused()) {
        drawVeil();
        drawCaption(Caption::Paused, centreX, pausedBottom, pausedHeight, 1.0f);
        drawCaption(Caption::PausedKeys, centreX, pausedKeysBottom, pausedKeysHeight, 1.0f);
    } else if (gameState == GameState::Playing) {
        Lesson lesson;
        float opacity;
        if (lessonShowing(lesson, opacity))
            drawCaption(lessonCaptions[int(lesson)], centreX, lessonBottom, lessonHeight, opacity);
    } else if (gameState == GameState::GameOver) {
        drawCaption(tipFor(lastHurt), centreX, tipBottom, tipHeight, 1.0f);
    } else if (gameState == GameState::Help || gameState == GameState::Controls) {
        drawScreenKeys(gameState);
    }
    glPopMatrix();
}
