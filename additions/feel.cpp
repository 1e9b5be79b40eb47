// feel.cpp -- the hit flash, the rumble and the low-health warning
#include "additions/feel.h"

#include <algorithm>

#include "additions/extras.h"
#include "flow/states.h"
#include "game/orb.h"
#include "game/player.h"
#include "game/sounds.h"
#include "platform/keys.h"
#include "world/level.h"

constexpr float flashSeconds = 0.35f;      // long enough to see, short enough not to hide the craft
constexpr float lowHealthShare = 0.25f;    // under this the warning sounds
constexpr float warningEverySeconds = 1.1f;  // a slow pulse: a reminder, not an alarm
constexpr float pulseSeconds = 0.5f;         // the red of low health fades this fast after each warning
constexpr float flickerSeconds = 0.5f;       // the chain count flickers this long after an empty throw ...
constexpr float flickerRate = 20.0f;         // ... changing this many times a second
constexpr float rumbleStrength = 0.6f;
constexpr int rumbleMilliseconds = 160;

static float flashLeft = 0.0f;    // seconds
static float warningLeft = 0.0f;  // seconds until the next warning; 0: at once
static bool rumbleReported = false;
static float flickerLeft = 0.0f;  // seconds

// The rules' own test for a throw: a fresh Space and the recorded head orb still carried.
void feelBeforeRules() {
    if (!extras.additions() || gameState != GameState::Playing || !keyDown[keySpace] || player.throwLatch) return;
    const int head = player.headOrb;
    if (head >= 0 && head < currentLevel.orbCount && currentLevel.orbAt(head).isCarried()) return;
    reportedSounds.report(Sound::NoOrb);
    flickerLeft = flickerSeconds;
}

void feelStep(float healthBefore, float dt) {
    flashLeft = std::max(0.0f, flashLeft - dt);
    flickerLeft = std::max(0.0f, flickerLeft - dt);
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

bool chainFlickering(bool& shows) {
    if (flickerLeft <= 0.0f) return false;
    shows = int(flickerLeft * flickerRate) % 2 == 0;
    return true;
}

bool lowHealthPulse(float& strength) {
    if (gameState != GameState::Playing || player.health <= 0.0f || player.health >= lowHealthShare) return false;
    strength = std::clamp((warningLeft - (warningEverySeconds - pulseSeconds)) / pulseSeconds, 0.0f, 1.0f);
    return true;
}

bool takeRumble(Rumble& rumble) {
    if (!rumbleReported) return false;
    rumbleReported = false;
    rumble = {rumbleStrength, rumbleMilliseconds};
    return true;
}

void forgetFeel() {
    flashLeft = 0.0f;
    flickerLeft = 0.0f;
    warningLeft = 0.0f;
    rumbleReported = false;
}
