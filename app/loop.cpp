// loop.cpp -- the main loop: events first, then draw, present, the full-screen toggle, keys, animation
#include "app/loop.h"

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

// A launcher or a script tells a game that failed from one the player ended (Escape, E, closing
// the window, an ending signal), which ends with the quit event's code, 0.
constexpr int failureStatus = 1;

static int exitCode = 0;  // the quit event's code; 0 after Escape, which carries none
static bool endSignalTaken = false;  // the close request a signal makes has been handled
static bool soundOn = true;
static bool soundKeyLatch = false;  // N was down at the last frame: a switch needs a fresh press

// N switches the sound in every state; the rules never see it.
static void switchSoundOnKey() {
    if (keyDown[keyN] && !soundKeyLatch) {
        soundOn = !soundOn;
        platform->setSoundOn(soundOn);
    }
    soundKeyLatch = keyDown[keyN];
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

    // Every waiting event is handled before any frame work.
    PlatformEvent event;
    if (platform->pollEvent(event)) {
        if (event.type == EventType::Quit) {
            exitCode = event.quitCode;
            destroyWindow();
            return false;
        }
        windowProc(event);
        return true;
    }

    if (windowActive) drawFrame();

    // The pass that sees Escape draws but does not present, and is the last.
    bool quitRequested = false;
    if (keyDown[keyEscape]) quitRequested = true;
    else platform->swapBuffers();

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
    const float dt = frameDelta;
    handleStateKeys(dt);
    advanceAnimation(dt);
    switchSoundOnKey();
    playReportedSounds();

    if (quitRequested) {
        exitCode = 0;
        destroyWindow();
        return false;
    }
    return true;
}

int loopExitCode() { return exitCode; }

int runGame() {
    exitCode = 0;
    makeSoundEffects();  // before any pass reports a sound; silence costs the same to make
    platform->startSound();
    if (!startGame()) return exitCode;
    while (runPass()) {
    }
    return loopExitCode();
}
