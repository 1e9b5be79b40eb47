// autopilot_forecast.cpp -- the game's rules for the craft, viruses, orbs and shots, applied to copies
#include "tools/autopilot/autopilot_forecast.h"

#include "game/orb.h"
#include "game/player.h"
#include "game/virus.h"
#include "game/world_step.h"
#include "platform/timer.h"
#include "world/level.h"

Craft craftNow() { return {player.x, player.y, player.vx, player.vy}; }

Camera cameraNow() { return {currentLevel.cameraX, currentLevel.cameraY}; }

float stepNow() { return frameDelta; }

// The craft copy after this frame's keys.
static Player steered(const Craft& craft, const Keys& keys) {
    Player copy = player;
    copy.x = craft.x;
    copy.y = craft.y;
    copy.vx = craft.vx;
    copy.vy = craft.vy;
    steerCraft(copy, keys.left, keys.right, keys.up, keys.brake);
    return copy;
}

void stepCraft(Craft& craft, const Keys& keys, float dt) {
    Player copy = steered(craft, keys);
    moveCraft(copy, dt);
    keepCraftInLevel(copy);
    craft = {copy.x, copy.y, copy.vx, copy.vy};
}

Camera followCraft(Camera camera, const Craft& craft) {
    return cameraFollowing(camera, currentLevel.cameraMaxX(), craft.x - camera.x, craft.y - camera.y);
}

// The rise of a body thrown up at the stroke's speed against the craft's gravity, both the game's.
float strokeRise() {
    Player standing = player;
    standing.vy = 0.0f;
    steerCraft(standing, false, false, true, false);
    return standing.vy * standing.vy / (-2.0f * standing.ay);
}

void throwOrb(Orb& orb, const Craft& craft, const Keys& keys) {
    const OrbVelocity thrown = throwVelocity(steered(craft, keys));
    orb.fling(thrown.vx, thrown.vy);
}

// act without its spawn and the Hopper's new cycle, which draws random numbers: a virus whose
// shot is due has no jump due, so at most one of the two happens, as in act.
bool stepActiveVirus(Virus& virus, float px, float py, float cameraX, float dt, Virus& shooter) {
    virus.move(px, py, dt);
    const bool fires = virus.shotDue();
    if (fires) {
        shooter = virus;
        virus.afterShot();
    }
    virus.jumpIfDue();
    bounceActiveVirus(virus, cameraX);
    return fires;
}

void stepFlyingOrb(Orb& orb, float cameraX, float dt) {
    if (!orb.isThrown() && !orb.isDropped()) return;
    orb.update(0.0f, 0.0f, dt);  // a flying orb needs no leader
    bounceFlyingOrb(orb, cameraX);
}

bool stepShot(Projectile& shot, float dt) {
    shot.step(dt);
    return shot.isFlying();
}

