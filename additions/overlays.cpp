// overlays.cpp -- over the finished picture: the flash, the HUD numbers, lessons, pause, tips, the try, options, added keys
#include "additions/overlays.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "additions/captions.h"
#include "additions/extras.h"
#include "additions/feel.h"
#include "additions/lessons.h"
#include "additions/options.h"
#include "additions/pause.h"
#include "additions/screen_keys.h"
#include "additions/tries.h"
#include "assets/sprites.h"
#include "flow/frame.h"
#include "flow/scene.h"
#include "flow/states.h"
#include "game/notices.h"
#include "game/orb.h"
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
constexpr float tryBottom = 430.0f;    // what the try did, above the screen's title
constexpr float tryHeight = 18.0f;
constexpr float tryGap = 8.0f;         // between a word and its numbers
constexpr float tryPartsGap = 28.0f;   // between the viruses and the time
constexpr float retryBottom = 404.0f;  // R to try again, under it
constexpr float retryHeight = 16.0f;
constexpr float retryPadGap = 10.0f;   // a controller's Start beside it
constexpr int secondsPerMinute = 60;
constexpr float centreX = frameWidth / 2;

constexpr float flashGreen = 0.25f;  // the hit flash's light: red, a little warm
constexpr float flashBlue = 0.2f;
constexpr float flashScale = 1.15f;  // a little larger than the craft, so that it rims it

constexpr float numbersRight = 634.0f;      // the HUD's numbers end here, right-aligned in their bar
constexpr float numbersHeight = barHeight;  // a digit's cell is as high as its bar
constexpr float wholePercent = 100.0f;
constexpr float chainRight = 562.0f;        // the chain count, left of the numbers, across both bars
constexpr float chainBottom = 6.0f;
constexpr float chainHeight = 20.0f;
constexpr Tint flickerTint = {1.0f, 0.35f, 0.3f, 1.0f};  // the chain count when Space found no orb
constexpr float edgeWidth = 2.0f;           // the health band's edge, pulsing red at low health
constexpr float edgeLeastAlpha = 0.35f;

constexpr Caption lessonCaptions[lessonKinds] = {Caption::HintCollect, Caption::HintThrow,   Caption::HintStroke,
                                                 Caption::HintBarrier, Caption::HintShooter, Caption::HintHopper,
                                                 Caption::HintCluster};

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

// The tip teaches against what ended the game, as the lesson that comes again does.
static Caption tipFor(Lesson lesson, Hurt hurt) {
    switch (lesson) {
    case Lesson::Barrier: return Caption::TipBarrier;
    case Lesson::Cluster: return Caption::TipCluster;
    case Lesson::Throw: return Caption::TipTouch;
    case Lesson::Shooter: return Caption::TipShot;
    default: break;
    }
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

static int orbsCarried() {
    int carried = 0;
    for (int i = 0; i < currentLevel.orbCount; i++) carried += currentLevel.orbAt(i).isCarried();
    return carried;
}

// The health band's edge in red, pulsing with the warning.
static void drawHealthEdge(float pulse) {
    glDisable(GL_TEXTURE_2D);
    glColor4f(1.0f, 0.1f, 0.05f, edgeLeastAlpha + (1.0f - edgeLeastAlpha) * pulse);
    fillFrameRect(0, 0, frameWidth, edgeWidth);
    fillFrameRect(0, barHeight - edgeWidth, frameWidth, barHeight);
    fillFrameRect(0, 0, edgeWidth, barHeight);
    fillFrameRect(frameWidth - edgeWidth, 0, frameWidth, barHeight);
    glEnable(GL_TEXTURE_2D);
}

// What the bars show, in numbers at their right ends: viruses left of the level's count, and
// health as a share, red and pulsing when low; and beside them the orbs the craft carries, which
// flicker when Space finds none.
static void drawHudNumbers() {
    float pulse = 0.0f;
    const bool low = lowHealthPulse(pulse);
    if (low) drawHealthEdge(pulse);
    char text[16];
    std::snprintf(text, sizeof text, "%d/%d", int(currentLevel.virusesLeft), int(currentLevel.killableCount));
    drawCaptionText(text, numbersRight, barHeight, numbersHeight);
    std::snprintf(text, sizeof text, "%d%%", healthPercent(player.health));
    Tint health;
    if (low) health = {1.0f, 0.5f - 0.4f * pulse, 0.45f - 0.4f * pulse, 1.0f};
    drawCaptionText(text, numbersRight, 0.0f, numbersHeight, health);
    bool shows = true;
    const bool flickering = chainFlickering(shows);
    if (!shows) return;
    std::snprintf(text, sizeof text, "o%d", orbsCarried());
    drawCaptionText(text, chainRight, chainBottom, chainHeight, flickering ? flickerTint : Tint());
}

// What the try did: the viruses destroyed of the level's count, and its time.
static void drawTry() {
    char viruses[16];
    std::snprintf(viruses, sizeof viruses, "%d/%d", int(currentLevel.killableCount - currentLevel.virusesLeft),
                  int(currentLevel.killableCount));
    const int seconds = int(trySeconds());
    char time[16];
    std::snprintf(time, sizeof time, "%d:%02d", seconds / secondsPerMinute, seconds % secondsPerMinute);
    const float destroyedWidth = captionWidth(Caption::TryDestroyed, tryHeight);
    const float virusesWidth = captionTextWidth(viruses, tryHeight);
    const float timeWordWidth = captionWidth(Caption::TryTime, tryHeight);
    const float timeWidth = captionTextWidth(time, tryHeight);
    const float width = destroyedWidth + tryGap + virusesWidth + tryPartsGap + timeWordWidth + tryGap + timeWidth;
    float pen = (frameWidth - width) / 2;
    drawCaption(Caption::TryDestroyed, pen + destroyedWidth / 2, tryBottom, tryHeight, 1.0f);
    pen += destroyedWidth + tryGap + virusesWidth;
    drawCaptionText(viruses, pen, tryBottom, tryHeight);
    pen += tryPartsGap;
    drawCaption(Caption::TryTime, pen + timeWordWidth / 2, tryBottom, tryHeight, 1.0f);
    pen += timeWordWidth + tryGap + timeWidth;
    drawCaptionText(time, pen, tryBottom, tryHeight);
}

// R, and a controller's Start beside it.
static void drawRetryKeys() {
    const float keyWidth = captionWidth(Caption::RetryLine, retryHeight);
    const float padWidth = captionWidth(Caption::PadStart, retryHeight);
    const float left = (frameWidth - keyWidth - retryPadGap - padWidth) / 2;
    drawCaption(Caption::RetryLine, left + keyWidth / 2, retryBottom, retryHeight, 1.0f);
    drawCaption(Caption::PadStart, left + keyWidth + retryPadGap + padWidth / 2, retryBottom, retryHeight, 1.0f);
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
        drawCaption(tipFor(lessonOfTheEnd(), lastHurt), centreX, tipBottom, tipHeight, 1.0f);
        drawTry();
        drawRetryKeys();
    } else if (gameState == GameState::LevelCompleted) {
        drawTry();
    } else {
        drawScreenKeys(gameState);
    }
    drawOptions();
    drawConfirmation();
    glPopMatrix();
}
