// player.cpp -- the craft's keys: steering, stroke and brake, and the throw
#include "game/player.h"

#include "game/orb.h"
#include "game/sounds.h"
#include "platform/keys.h"
#include "world/level.h"

constexpr float steering = 260.0f;      // A and D
constexpr float brake = 260.0f;         // S, against the motion
constexpr float brakeMinSpeed = 40.0f;  // the brake acts only above this speed
constexpr float strokeSpeed = 150.0f;   // W sets vy to this ...
constexpr float strokeBelow = 3.0f;     // ... when vy is below this
constexpr float throwFactor = 1.5f;     // a thrown orb leaves at 1.5 times the craft's velocity

Player player;

void steerCraft(Player& craft, bool left, bool right, bool stroke, bool brakes) {
    if (left) craft.ax = -steering;
    else if (right) craft.ax = steering;
    else craft.ax = 0.0f;

    // A stroke and the brake never act in the same frame.
    if (stroke && craft.vy < strokeBelow) {
        craft.vy = strokeSpeed;
    } else if (brakes) {
        if (craft.vx > brakeMinSpeed) craft.ax -= brake;
        else if (craft.vx < -brakeMinSpeed) craft.ax += brake;
    }
}

OrbVelocity throwVelocity(const Player& craft) {
    return {throwFactor * craft.vx + craft.ax, throwFactor * craft.vy};
}

WorldStepReport handlePlayingKeys(float dt) {
    steerCraft(player, keyDown[keyA], keyDown[keyD], keyDown[keyW], keyDown[keyS]);

    if (keyDown[keySpace]) {
        if (!player.throwLatch) {
            // The recorded head may be stale (a dropped chain, a new level): only a carried orb flies.
            int head = player.headOrb;
            if (head >= 0 && head < currentLevel.orbCount && currentLevel.orbAt(head).isCarried()) {
                const OrbVelocity thrown = throwVelocity(player);
                currentLevel.orbAt(head).fling(thrown.vx, thrown.vy);
                player.headOrb = noOrb;
                reportedSounds.report(Sound::OrbThrown);
            }
            player.throwLatch = true;
        }
    } else {
        player.throwLatch = false;
    }

    return updateWorld(dt);
}
