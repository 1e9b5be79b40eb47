// autopilot_forecast.cpp -- the motion of the craft, viruses, orbs and shots, applied to copies
#include "tools/autopilot_forecast.h"

#include <cmath>

#include "app/timer.h"
#include "game/orb.h"
#include "game/player.h"
#include "game/virus.h"
#include "game/world_step.h"
#include "world/level.h"

// The camera's dead zone around the craft.
constexpr float followRight = 120.0f;
constexpr float followLeft = -240.0f;
constexpr float followVertical = 180.0f;

// Virus kinds that move on their own.
constexpr float stalkerSpeed = 200.0f;
constexpr float stalkerBand = 50.0f;
constexpr float hopperGravity = 300.0f;
constexpr float hopperJumpSpeed = 420.0f;
constexpr float hopperChaseReach = 100.0f;
constexpr float hopperChaseAcceleration = 200.0f;

Craft craftNow() { return {player.x, player.y, player.vx, player.vy}; }

Camera cameraNow() { return {currentLevel.cameraX, currentLevel.cameraY}; }

// The game's own rules, run on a copy of the craft.
static Player steered(const Craft& craft, const Keys& keys) {
    // Starts from the whole game player so that steerCraft sees its other fields too; only
    // position and velocity come from the forecast.
    Player copy = player;
    copy.x = craft.x;
    copy.y = craft.y;
    copy.vx = craft.vx;
    copy.vy = craft.vy;
    steerCraft(copy, keys.left, keys.right, keys.up, keys.brake);
    return copy;
}

// ax is read before any motion, so this is the acceleration the keys ask for at the craft's
// present state.
float steeringFor(const Craft& craft, const Keys& keys) { return steered(craft, keys).ax; }

float strokeFor(const Craft& craft, const Keys& keys) { return steered(craft, keys).vy; }

void stepCraft(Craft& craft, const Keys& keys, float dt) {
    Player copy = steered(craft, keys);
    moveCraft(copy, dt);
    keepCraftInLevel(copy);
    craft = {copy.x, copy.y, copy.vx, copy.vy};
}

// Same rule as cameraFollowing in world/level.cpp but with its own constants, so a change to the
// dead zone must be made in both.
void followCraft(Camera& camera, const Craft& craft) {
    float dx = craft.x - camera.x;
    float dy = craft.y - camera.y;
    // The limit is tested before the step and the result is not clamped: at camera.x 10 with dx
    // -300 the step is -60 and the camera ends at -50.
    if (dx > followRight && currentLevel.cameraMaxX() > camera.x) camera.x += dx - followRight;
    else if (dx < followLeft && camera.x > 0.0f) camera.x += dx - followLeft;
    if (dy > followVertical) camera.y += dy - followVertical;
    else if (dy < -followVertical) camera.y += dy + followVertical;
}

static void stepStalker(Virus& virus, float px, float py) {
    float dx = virus.x - px;
    float dy = virus.y - py;
    float d = std::sqrt(dx * dx + dy * dy);
    // At zero distance there is no direction to divide out, so the unit vector becomes (1, 0) and
    // the Stalker backs off to the right.
    if (d == 0.0f) {
        dx = 1.0f;
        d = 1.0f;
    }
    float ux = dx / d;
    float uy = dy / d;
    // With keepDistance 200 it retreats below 200, rests from 200 to 250 and approaches beyond
    // 250; the band stops it from flipping direction around one distance.
    if (virus.keepDistance > d) {
        virus.vx = stalkerSpeed * ux;
        virus.vy = stalkerSpeed * uy;
    } else if (d > virus.keepDistance + stalkerBand) {
        virus.vx = -stalkerSpeed * ux;
        virus.vy = -stalkerSpeed * uy;
    } else {
        virus.vx = 0.0f;
        virus.vy = 0.0f;
    }
}

static void stepHopper(Virus& virus, float px, float dt) {
    virus.vy -= hopperGravity * dt;
    // Setting jumpAt far ahead keeps the next step from jumping again. The jump replaces vy, so
    // this step's gravity does not weaken it.
    if (virus.jumpAt <= virus.timer) {
        virus.jumpAt = 1e9f;
        virus.vy = hopperJumpSpeed;
    }
    float dxp = px - virus.x;
    if (dxp > hopperChaseReach) virus.vx += hopperChaseAcceleration * dt;
    else if (dxp < -hopperChaseReach) virus.vx -= hopperChaseAcceleration * dt;
}

void stepVirus(Virus& virus, float px, float py, float cameraX, float dt) {
    if (virus.kind == VirusKind::Barrier) return;
    // The position moves with the velocity of the step before; what the Stalker or Hopper decides
    // below shows in the position one step later.
    virus.x += virus.vx * dt;
    virus.y += virus.vy * dt;
    if (virus.kind == VirusKind::Stalker) stepStalker(virus, px, py);
    else if (virus.kind == VirusKind::Hopper) stepHopper(virus, px, dt);
    bounceActiveVirus(virus, cameraX);
}

void stepFlyingOrb(Orb& orb, float cameraX) {
    orb.update(0.0f, 0.0f, frameDelta);  // a flying copy needs no leader
    // Tested after the update, which may have ended the flight; an orb neither thrown nor dropped
    // skips the walls and the leash.
    if (!orb.isThrown() && !orb.isDropped()) return;
    bounceFlyingOrb(orb, cameraX);
}

bool stepShot(Projectile& shot, float dt) {
    shot.x += shot.vx * dt;
    shot.y += shot.vy * dt;
    shot.age += dt;
    // A shot whose age equals its lifetime still flies; it ends on the first step past it.
    return shot.age <= shot.lifetime();
}

bool isKillable(const Virus& virus) { return virus.kind != VirusKind::Barrier; }
