// player.h -- the craft the player flies, and the keys that fly it
#pragma once

#include <cstdint>

#include "game/world_step.h"

constexpr int32_t noOrb = -1;

struct Player {
    float x = 60.0f;         // world position of the craft's centre
    float y = 40.0f;
    float vx = 0.0f;         // units per second, kept within the speed limit
    float vy = 0.0f;
    float ax = 0.0f;         // steering, set from the keys every frame
    float ay = -160.0f;      // gravity; play never changes it
    float health = 1.0f;     // 1 is full; at 0 or below the game is over
    int32_t headOrb = noOrb; // index of the chain's head as the last orb pass found it; noOrb when none
    bool throwLatch = false; // Space was down at the last key pass: a throw needs a fresh press
    float tilt = 0.0f;       // degrees per second at which the scene turns spin
    float spin = 0.0f;       // degrees at which the craft's and orbs' bodies are drawn
};

extern Player player;  // the craft; lives for the whole run

// Steering, stroke, brake and throw from keyDown, then one world step of dt seconds.
WorldStepReport handlePlayingKeys(float dt);

// The keys' steering on any copy of the craft, so that a forecast of play steers as
// the game does: ax from A, D and the brake, and a stroke to vy.
void steerCraft(Player& craft, bool left, bool right, bool stroke, bool brakes);

struct OrbVelocity {
    float vx;  // units per second
    float vy;
};

// The velocity a thrown orb leaves the craft with, once the keys have steered it this frame.
OrbVelocity throwVelocity(const Player& craft);
