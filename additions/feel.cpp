// feel.cpp -- the hit flash, the rumble and the low-health warning
#include "additions/feel.h"

#include <algorithm>

#include "additions/extras.h"
#include "flow/states.h"
#include "game/player.h"
#include "game/sounds.h"

constexpr float flashSeconds = 0.35f;      // long enough to see, short enough not to hide the craft
constexpr float lowHealthShare = 0.25f;    // under this the warning sounds
constexpr float warningEverySeconds = 1.1f;  // a slow pulse: a reminder, not an alarm
constexpr float rumbleStrength = 0.6f;
constexpr int rumbleMilliseconds = 160;

static float flashLeft = 0.0f;    // seconds
static float warningLeft = 0.0f;  // seconds until the next warning; 0: at once
static bool rumbleReported = false;

void feelStep(float healthBefore, float dt) {
    flashLeft = std::max(0.0f, flashLeft - dt);
    // The hit that ends the game is felt too, though play is over.
    if (player.health < healthBefore) {
        flashLeft = flashSeconds;
        rumbleReported = true;
    }
    if (gameState != GameState::Playing) {
        warningLeft = 0.0f;
        return;
    }
    if (player.health <= 0.0f || player.health >= lowHealthShare) {
        warningLeft = 0.0f;
        return;
    }
    warningLeft -= dt;
    if (warningLeft > 0.0f) return;
    reportedSounds.report(Sound::LowHealth);
    warningLeft = warningEverySeconds;
}

float craftFlash() { return extras.additions() ? flashLeft / flashSeconds : 0.0f; }

bool takeRumble(Rumble& rumble) {
    if (!rumbleReported) return false;
    rumbleReported = false;
    rumble = {rumbleStrength, rumbleMilliseconds};
    return true;
}

void forgetFeel() {
    flashLeft = 0.0f;
    warningLeft = 0.0f;
    rumbleReported = false;
}
