// tries.cpp -- the time of a try and the key that tries again
#include "additions/tries.h"

#include "additions/extras.h"
#include "flow/states.h"
#include "platform/keys.h"

constexpr float wholePace = 100.0f;  // the game's speed is a percent of the design's

static bool wasPlaying = false;
static float seconds = 0.0f;
static bool retryKeyLatch = true;  // R was down at the last pass: asking needs a fresh press

void watchTry(float dt, int percent) {
    const bool playing = gameState == GameState::Playing;
    if (playing && !wasPlaying) seconds = 0.0f;  // the step that led into play played nothing
    else if (playing) seconds += dt * wholePace / float(percent);
    wasPlaying = playing;
}

float trySeconds() { return seconds; }

bool retryKeyPressed() {
    return extras.additions() && gameState == GameState::GameOver && keyDown[keyR] && !retryKeyLatch;
}

void tryKeysSeen() { retryKeyLatch = keyDown[keyR] != 0; }

void forgetTries() {
    wasPlaying = false;
    seconds = 0.0f;
    retryKeyLatch = true;
}
