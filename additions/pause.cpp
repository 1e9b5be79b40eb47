// pause.cpp -- the pause switch and its keys
#include "additions/pause.h"

#include "additions/extras.h"
#include "flow/states.h"
#include "platform/keys.h"
#include "world/level.h"

static bool paused = false;
static bool pauseKeyLatch = true;  // a pause key was down at the last frame: a switch needs a fresh press

static bool pauseKeyDown() { return keyDown[keyP] || keyDown[keyPause]; }

// Play with nothing left to destroy is over, not paused: the frame that shows the win runs as usual.
bool gamePaused() { return paused && gameState == GameState::Playing && currentLevel.virusesLeft > 0; }

void updatePause(bool wasPlaying, bool keysTaken) {
    const bool down = pauseKeyDown();
    const bool freshPress = down && !pauseKeyLatch;
    pauseKeyLatch = down;
    // Leaving play (a lost game, the window toggle's new scene) leaves nothing paused behind.
    if (gameState != GameState::Playing || !extras.additions()) {
        paused = false;
        return;
    }
    if (freshPress && wasPlaying && !keysTaken) paused = !paused;
}

void pauseForFocusLoss() {
    if (gameState == GameState::Playing && extras.additions() && extras.pauseOnFocusLoss) paused = true;
}

void forgetPause() {
    paused = false;
    pauseKeyLatch = true;
}
