// overlays.cpp -- the lesson line, the pause veil and the Game Over tip
#include "flow/overlays.h"

#include <GL/gl.h>

#include "flow/captions.h"
#include "flow/extras.h"
#include "flow/frame.h"
#include "flow/lessons.h"
#include "flow/pause.h"
#include "flow/states.h"
#include "game/notices.h"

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

// Indexed by int(lesson), so the order must follow the Lesson enum; a lesson moved there has to
// move here as well.
constexpr Caption lessonCaptions[lessonKinds] = {Caption::HintCollect, Caption::HintThrow,   Caption::HintStroke,
                                                 Caption::HintBarrier, Caption::HintShooter, Caption::HintHopper};

// Texturing goes off so that the bound texture cannot tint the black, and comes back on because
// drawCaption relies on it being enabled.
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

// Hurt::Nothing leaves the switch and gets the general tip, as would a value without a case.
static Caption tipFor(Hurt hurt) {
    switch (hurt) {
    case Hurt::Barrier: return Caption::TipBarrier;
    case Hurt::Virus: return Caption::TipTouch;
    case Hurt::Shot: return Caption::TipShot;
    case Hurt::Nothing: break;
    }
    return Caption::TipGeneral;
}

void drawOverlays() {
    // Returns before the push, so each glPushMatrix below meets its glPopMatrix.
    if (!extras.additions() || !captionsLoaded()) return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    loadFrameView();
    if (gameState == GameState::Playing && gamePaused()) {
        // The veil goes first; drawn after the captions it would dim them along with the scene.
        drawVeil();
        drawCaption(Caption::Paused, centreX, pausedBottom, pausedHeight, 1.0f);
        drawCaption(Caption::PausedKeys, centreX, pausedKeysBottom, pausedKeysHeight, 1.0f);
    } else if (gameState == GameState::Playing) {
        Lesson lesson;
        float opacity;
        // lesson and opacity are set only when this returns true, so they must not be read outside
        // the branch.
        if (lessonShowing(lesson, opacity))
            drawCaption(lessonCaptions[int(lesson)], centreX, lessonBottom, lessonHeight, opacity);
    } else if (gameState == GameState::GameOver) {
        drawCaption(tipFor(lastHurt), centreX, tipBottom, tipHeight, 1.0f);
    }
    glPopMatrix();
}
