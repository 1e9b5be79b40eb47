// loop.cpp -- the main loop: events first, then draw, present, the full-screen toggle, keys, animation
#include "app/loop.h"

#include <algorithm>
#include <iterator>

#include "additions/additions.h"
#include "additions/extras.h"
#include "app/pad.h"
#include "app/settings.h"
#include "app/sound.h"
#include "app/window.h"
#include "flow/states.h"
#include "game/animation.h"
#include "game/sounds.h"
#include "platform/signals.h"
#include "platform/timer.h"

constexpr int firstWidth = 800;
constexpr int firstHeight = 600;
constexpr int firstColourBits = 32;
constexpr int toggleWidth = 640;
constexpr int toggleHeight = 480;
constexpr int toggleColourBits = 16;
constexpr int wholePace = 100;  // the game's speed is a percent of the design's

// A launcher or a script tells a game that failed from one the player ended (Escape, E, closing
// the window, an ending signal), which ends with the quit event's code, 0.
constexpr int failureStatus = 1;

static int exitCode = 0;  // the quit event's code; 0 after Escape, which carries none
static bool endSignalTaken = false;  // the close request a signal makes has been handled
static bool soundAsked = true;      // the sound switch the platform was last given
static const int16_t* musicAsked = nullptr;  // the tune last asked of the platform; nullptr: none
static Extras keptExtras;           // what the settings file was last given

// The file hears of a switch that changed once play is left, or at the end: never in play,
// where writing it out to the disk could hold up a frame.
static void keepSettings() {
    if (sameSettings(extras, keptExtras)) return;
    const Extras saving = extras;  // a browser's page may switch one while its store is written
    saveSettings();
    keptExtras = saving;
}

// What the additions reported goes to the platform: the sound switch and the tune, which it hears
// of when they change only, before this pass's sounds, so that a sound switched on is heard at
// once and one switched off is not; and a rumble.
static void handOnSwitchAndTune() {
    if (extras.sound != soundAsked) {
        soundAsked = extras.sound;
        platform->setSoundOn(soundAsked);
    }
    const SoundClip tune = tuneToPlay();
    if (tune.samples != musicAsked) {
        musicAsked = tune.samples;
        platform->playMusic(tune.samples ? &tune : nullptr);
    }
}

// R on Game Over does in one pass what M and then P do: the design's own keys, each alone, so that
// no other key held then reaches the screens between.
static void tryAgain(float dt) {
    KeyTable held;
    std::copy(std::begin(keyDown), std::end(keyDown), held);
    for (int key : {keyM, keyP}) {
        std::fill(std::begin(keyDown), std::end(keyDown), 0);
        keyDown[key] = 1;
        handleStateKeys(dt);
    }
    std::copy(std::begin(held), std::end(held), keyDown);
}

static void handOnRumble() {
    if (Rumble rumble; takeRumble(rumble)) platform->rumble(rumble.strength, rumble.milliseconds);
}

// What this pass's rules, screens and additions reported goes to the ear, and the queue starts
// empty again.
static void playReportedSounds() {
    SoundClip clips[soundKinds];
    platform->playClips(clips, clipsOfPass(reportedSounds, clips));
    reportedSounds.clear();
}

StartWindow startWindow = StartWindow::Ask;

// The command line's way to start, else the settings': the question unless the player chose.
static StartWindow howToStart() {
    if (startWindow != StartWindow::Ask || !extras.additions()) return startWindow;
    switch (extras.start()) {
    case StartMode::Window: return StartWindow::Windowed;
    case StartMode::FullScreen: return StartWindow::FullScreen;
    case StartMode::Ask:
    case StartMode::Count: break;
    }
    return StartWindow::Ask;
}

// The rules' clock at the chosen pace: a slower game is the same game on a slower clock.
static void setGameSpeed() { setClockRate(extras.speedPercent(), wholePace); }

bool startGame() {
    soundAsked = extras.sound;  // what runGame gave the platform, if anything
    setGameSpeed();
    const StartWindow how = howToStart();
    if (how == StartWindow::Ask) {
        MessageAnswer answer = showMessage("Would You Like To Run In Fullscreen Mode?", "Start FullScreen?",
                                           MessageYesNo | MessageIconQuestion);
        if (answer == MessageAnswer::No) fullScreenMode = false;
    } else {
        fullScreenMode = how == StartWindow::FullScreen;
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
            keepSettings();
            return false;
        }
        windowProc(event);
        return true;
    }

    const bool wasPlaying = gameState == GameState::Playing;
    const bool still = playHeldStill();
    setGameSpeed();
    if (windowActive) {
        drawFrame(still);
        drawAdditions();
    }

    // The pass that sees Escape draws but does not present, and is the last.
    bool quitRequested = false;
    if (keyDown[keyEscape]) quitRequested = true;
    else platform->swapBuffers();

    afterPresent();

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
    // Held still, the world and its animation stand still; drawFrame held the clock, so that the
    // first step after is an ordinary one. Asked again: a new window (F1) is never held still.
    const float dt = frameDelta;
    if (!playHeldStill()) {
        beforeRules();
        if (tryAgainAsked()) tryAgain(dt);
        else handleStateKeys(dt);
        advanceAnimation(dt);
        afterRules(dt);
        handOnRumble();
    }
    afterFramePass(wasPlaying);
    handOnPointerKeys();
    handOnSwitchAndTune();
    if (gameState != GameState::Playing) keepSettings();
    playReportedSounds();
    keysSeenByFrame();

    if (quitRequested) {
        exitCode = 0;
        destroyWindow();
        keepSettings();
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
