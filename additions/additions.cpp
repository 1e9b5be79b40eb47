// additions.cpp -- the moments of a pass, each handing on to the addition it concerns
#include "additions/additions.h"

#include "additions/captions.h"
#include "additions/extras.h"
#include "additions/feel.h"
#include "additions/lessons.h"
#include "additions/options.h"
#include "additions/overlays.h"
#include "additions/pause.h"
#include "additions/touch.h"
#include "additions/tries.h"
#include "assets/music.h"
#include "assets/sound_effects.h"
#include "flow/states.h"
#include "game/player.h"
#include "platform/keys.h"
#include "platform/signals.h"
#include "platform/timer.h"

static bool soundsMade = false;     // the effects and both tunes are made
static bool soundKeyLatch = false;  // N was down at the last frame: a switch needs a fresh press
static bool musicKeyLatch = false;  // U, the same
static Player craftBefore;          // the craft before the rules' step
constexpr float wholePace = 100.0f;  // the game's speed is a percent of the design's

void additionsForNewWindow() {
    forgetPause();
    forgetFeel();
    forgetLessons();
    forgetOptions();
    forgetTries();
    pointerForNewWindow();
    if (extras.additions()) loadCaptions();
}

bool playHeldStill() { return gamePaused() || optionsOpen(); }

void drawAdditions() {
    if (!extras.additions()) return;
    drawOverlays();
    drawPointerShapes();
}

// The sounds are made once the first frame is up, so that they never make the game start later:
// the effects at once (a few milliseconds; later calls do nothing), the music a piece a frame, so
// that it never stalls one. No pass before this one has reported a sound.
void afterPresent() {
    if (soundsMade || !extras.additions() || endSignalled()) return;  // a game told to end makes nothing
    makeSoundEffects();
    soundsMade = makeMusicPiece();
}

void beforeRules() {
    craftBefore = player;
    feelBeforeRules();
}

bool tryAgainAsked() { return retryKeyPressed(); }

void afterRules(float dt) {
    if (!extras.additions()) return;
    feelStep(craftBefore.health, dt);
    watchLessons(dt, craftBefore);
    watchTry(dt, extras.speedPercent());
}

// N switches the sound and U the music, in every state; the rules never see either.
// A short line confirms either.
static void switchSoundOnKeys() {
    if (keyDown[keyN] && !soundKeyLatch) {
        extras.sound = !extras.sound;
        confirmChange(OptionRow::Sound);
    }
    soundKeyLatch = keyDown[keyN];
    if (keyDown[keyU] && !musicKeyLatch) {
        extras.music = !extras.music;
        confirmChange(OptionRow::Music);
    }
    musicKeyLatch = keyDown[keyU];
}

// The options screen takes the keys it is opened with and those pressed on it, the pause keys too.
void afterFramePass(bool wasPlaying) {
    const bool optionsWereOpen = optionsOpen();
    updateOptions();
    updatePause(wasPlaying, optionsWereOpen || optionsOpen());
    tryKeysSeen();
    pointerAfterFrame();
    if (!extras.additions()) return;
    switchSoundOnKeys();
    confirmationStep(frameDelta * wholePace / float(extras.speedPercent()));  // the line lasts as long at any pace
}

void additionsFocusLost() {
    pauseForFocusLoss();
    pointerFocusLost();
}

void additionsPointer(const PlatformEvent& event, int clientWidth, int clientHeight) {
    pointerInput(event.type, event.pointer, event.touch, framePointOf(event.x, event.y, clientWidth, clientHeight));
}

void additionsKeyOrPad() { keysOrPadUsed(); }

// The menu's tune on the screens before play, play's tune from there on.
SoundClip tuneToPlay() {
    if (!soundsMade || !extras.additions() || !extras.music) return {};
    const bool beforePlay =
        gameState == GameState::Menu || gameState == GameState::Help || gameState == GameState::Controls;
    return musicClip(beforePlay ? Tune::Menu : Tune::Play);
}
