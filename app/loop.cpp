// loop.cpp -- the main loop: events first, then draw, present, the full-screen toggle, keys, animation
#include "app/loop.h"

#include "app/pad.h"
#include "app/settings.h"
#include "app/sound.h"
#include "app/window.h"
#include "assets/music.h"
#include "flow/extras.h"
#include "flow/feel.h"
#include "flow/lessons.h"
#include "flow/pause.h"
#include "flow/states.h"
#include "game/animation.h"
#include "game/player.h"
#include "game/sounds.h"
#include "platform/signals.h"
#include "platform/timer.h"

constexpr int firstWidth = 800;
constexpr int firstHeight = 600;
constexpr int firstColourBits = 32;
constexpr int toggleWidth = 640;
constexpr int toggleHeight = 480;
constexpr int toggleColourBits = 16;

// A launcher or a script tells a game that failed from one the player ended (Escape, E, closing
// the window, an ending signal), which ends with the quit event's code, 0.
constexpr int failureStatus = 1;

static int exitCode = 0;  // the quit event's code; 0 after Escape, which carries none
static bool endSignalTaken = false;  // the close request a signal makes has been handled
static bool soundKeyLatch = false;  // N was down at the last frame: a switch needs a fresh press
static bool musicKeyLatch = false;  // U, the same
static bool musicMade = false;
static const int16_t* musicAsked = nullptr;  // the tune last asked of the platform; nullptr: none
static Extras keptExtras;           // what the settings file was last given

// N switches the sound and U the music, in every state; the rules never see either.
static void switchSoundOnKeys() {
    if (keyDown[keyN] && !soundKeyLatch) {
        extras.sound = !extras.sound;
        platform->setSoundOn(extras.sound);
    }
    soundKeyLatch = keyDown[keyN];
    if (keyDown[keyU] && !musicKeyLatch) extras.music = !extras.music;
    musicKeyLatch = keyDown[keyU];
}

// The menu's tune on the screens before play, play's tune from there on.
static void playMusicOfState() {
    if (!musicMade) return;
    const bool beforePlay =
        gameState == GameState::Menu || gameState == GameState::Help || gameState == GameState::Controls;
    const SoundClip tune = extras.music ? musicClip(beforePlay ? Tune::Menu : Tune::Play) : SoundClip{};
    if (tune.samples == musicAsked) return;  // the platform is told of changes only
    musicAsked = tune.samples;
    platform->playMusic(tune.samples ? &tune : nullptr);
}

// The file hears of a switch that changed once play is left, or at the end: never in play,
// where writing it out to the disk could hold up a frame.
static void keepSettings() {
    const bool changed = extras.sound != keptExtras.sound || extras.music != keptExtras.music ||
                         extras.lessonsTaught != keptExtras.lessonsTaught;
    if (!changed) return;
    saveSettings();
    keptExtras = extras;
}

// What this pass's rules and screens reported goes to the ear, and the queue starts empty again.
static void playReportedSounds() {
    SoundClip clips[soundKinds];
    platform->playClips(clips, clipsOfPass(reportedSounds, clips));
    reportedSounds.clear();
}

StartWindow startWindow = StartWindow::Ask;

bool startGame() {
    if (startWindow == StartWindow::Ask) {
        MessageAnswer answer = showMessage("Would You Like To Run In Fullscreen Mode?", "Start FullScreen?",
                                           MessageYesNo | MessageIconQuestion);
        if (answer == MessageAnswer::No) fullScreenMode = false;
    } else {
        fullScreenMode = startWindow == StartWindow::FullScreen;
    }
    if (endSignalled()) return false;  // told to end while the question was up: no window at all
    if (createWindow(firstCaption, firstWidth, firstHeight, firstColourBits, fullScreenMode)) return true;
    exitCode = failureStatus;
    return false;
}

bool startGameOn(Platform& installed) {
    platform = &installed;
    return startGame();
}

bool runPass() {
    // A signal to end closes the window as the user would: the quit it posts ends the loop.
    if (endSignalled() && !endSignalTaken) {
        endSignalTaken = true;
        windowProc({EventType::CloseRequested});
        return true;
    }

    // Every waiting event is handled before any frame work; a key let go meanwhile stays down
    // for the next frame if none has seen it yet (keysSeenByFrame).
    PlatformEvent event;
    if (platform->pollEvent(event)) {
        if (event.type == EventType::Quit) {
            exitCode = event.quitCode;
            destroyWindow();
            if (extras.additions()) keepSettings();
            return false;
        }
        windowProc(event);
        return true;
    }

    const bool wasPlaying = gameState == GameState::Playing;
    if (windowActive) drawFrame();

    // The pass that sees Escape draws but does not present, and is the last.
    bool quitRequested = false;
    if (keyDown[keyEscape]) quitRequested = true;
    else platform->swapBuffers();

    // The sounds are made once the first frame is up, so that they never make the game start
    // later: the effects at once (a few milliseconds; later calls do nothing), the music a piece
    // a frame, so that it never stalls one. No pass before this one has reported a sound.
    if (!musicMade && extras.additions() && !endSignalled()) {  // a game told to end makes nothing
        makeSoundEffects();
        musicMade = makeMusicPiece();
    }

    if (keyDown[keyF1]) {
        keyDown[keyF1] = false;
        destroyWindow();  // still sees the old mode, so it restores the desktop if it was changed
        fullScreenMode = !fullScreenMode;
        if (!createWindow(toggleCaption, toggleWidth, toggleHeight, toggleColourBits, fullScreenMode)) {
            exitCode = failureStatus;
            return false;
        }
    }

    // The pass's one time step: what drawFrame's clock made of it, or the last one while minimised.
    // Paused, the world and its animation stand still; drawFrame held the clock, so that the first
    // step after the pause is an ordinary one.
    const float dt = frameDelta;
    if (!gamePaused()) {
        const float healthBefore = player.health;
        handleStateKeys(dt);
        advanceAnimation(dt);
        if (extras.additions()) {
            feelStep(healthBefore, dt);
            watchLessons(dt);
        }
    }
    updatePause(wasPlaying);
    if (extras.additions()) {
        switchSoundOnKeys();
        playMusicOfState();
        if (gameState != GameState::Playing) keepSettings();
    }
    playReportedSounds();
    keysSeenByFrame();

    if (quitRequested) {
        exitCode = 0;
        destroyWindow();
        if (extras.additions()) keepSettings();
        return false;
    }
    return true;
}

int loopExitCode() { return exitCode; }

int runGame() {
    exitCode = 0;
    keptExtras = extras;
    // Classic is the silent game as designed: no device is even asked for.
    if (extras.additions()) {
        platform->startSound();
        platform->setSoundOn(extras.sound);
    }
    if (!startGame()) return exitCode;
    while (runPass()) {
    }
    return loopExitCode();
}
