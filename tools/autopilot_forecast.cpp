// autopilot_forecast.cpp -- the motion rules of the craft, viruses, orbs and shots, applied to copies
#include "tools/autopilot_forecast.h"

#include <cmath>

#include "game/player.h"
#include "world/level.h"

// The player's controls and the craft's limits.
constexpr float steering = 260.0f;
constexpr float brakeMinSpeed = 40.0f;
constexpr float strokeSpeed = 150.0f;
constexpr float strokeBelow = 3.0f;
constexpr float maxSpeed = 360.0f;
constexpr float gravity = -160.0f;
constexpr float craftBounce = -0.5f;

// The camera's dead zone around the craft.
constexpr float followRight = 120.0f;
constexpr float followLeft = -240.0f;
constexpr float followVertical = 180.0f;

// Walls and the leash for everything but the craft.
constexpr float leash = 480.0f;
constexpr float orbBounce = -0.7f;
constexpr float virusWallBounce = -0.5f;

// Virus kinds that move on their own.
constexpr float stalkerSpeed = 200.0f;
constexpr float stalkerBand = 50.0f;
constexpr float hopperGravity = 300.0f;
constexpr float hopperJumpSpeed = 420.0f;
constexpr float hopperChaseReach = 100.0f;
constexpr float hopperChaseAcceleration = 200.0f;

Craft craftNow() { return {player.x, player.y, player.vx, player.vy}; }

Camera cameraNow() { return {currentLevel.cameraX, currentLevel.cameraY}; }

float steeringFor(const Craft& craft, const Keys& keys) {
    float ax = keys.left ? -steering : keys.right ? steering : 0.0f;
    bool stroke = keys.up && craft.vy < strokeBelow;
    if (!stroke && keys.brake) {
        if (craft.vx > brakeMinSpeed) ax -= steering;
        else if (craft.vx < -brakeMinSpeed) ax += steering;
    }
    return ax;
}

float strokeFor(const Craft& craft, const Keys& keys) {
    return keys.up && craft.vy < strokeBelow ? strokeSpeed : craft.vy;
}

void stepCraft(Craft& craft, const Keys& keys, float dt) {
    float ax = steeringFor(craft, keys);
    craft.vy = strokeFor(craft, keys);
    craft.vx += ax * dt;
    craft.vy += gravity * dt;
    craft.vx = std::fmax(-maxSpeed, std::fmin(maxSpeed, craft.vx));
    craft.x += craft.vx * dt;
    craft.y += craft.vy * dt;
    float floor = currentLevel.floorAt(craft.x);
    float ceiling = currentLevel.ceilingAt(craft.x);
    if (craft.y < floor) {
        craft.y = floor;
        craft.vy *= craftBounce;
    } else if (craft.y > ceiling) {
        craft.y = ceiling;
        craft.vy *= craftBounce;
    }
    if (craft.x < currentLevel.playerMinX()) {
        craft.x = currentLevel.playerMinX();
        craft.vx *= craftBounce;
    } else if (craft.x > currentLevel.playerMaxX()) {
        craft.x = currentLevel.playerMaxX();
        craft.vx *= craftBounce;
    }
}

void followCraft(Camera& camera, const Craft& craft) {
    float dx = craft.x - camera.x;
    float dy = craft.y - camera.y;
    if (dx > followRight && currentLevel.cameraMaxX() > camera.x) camera.x += dx - followRight;
    else if (dx < followLeft && camera.x > 0.0f) camera.x += dx - followLeft;
    if (dy > followVertical) camera.y += dy - followVertical;
    else if (dy < -followVertical) camera.y += dy + followVertical;
}

static bool outsideLeash(float x, float vx, float cameraX) {
    return (x < cameraX - leash && vx < 0.0f) || (x > cameraX + leash && vx > 0.0f);
}

static void stepStalker(Virus& virus, float px, float py) {
    float dx = virus.x - px;
    float dy = virus.y - py;
    float d = std::sqrt(dx * dx + dy * dy);
    if (d == 0.0f) {
        dx = 1.0f;
        d = 1.0f;
    }
    float ux = dx / d;
    float uy = dy / d;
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
    virus.x += virus.vx * dt;
    virus.y += virus.vy * dt;
    if (virus.kind == VirusKind::Stalker) stepStalker(virus, px, py);
    else if (virus.kind == VirusKind::Hopper) stepHopper(virus, px, dt);
    float floor = currentLevel.floorAt(virus.x);
    float ceiling = currentLevel.ceilingAt(virus.x);
    if (virus.y < floor && virus.vy < 0.0f) {
        virus.y = floor;
        virus.vy *= virusWallBounce;
    } else if (virus.y > ceiling && virus.vy > 0.0f) {
        virus.y = ceiling;
        virus.vy *= virusWallBounce;
    }
    if (outsideLeash(virus.x, virus.vx, cameraX)) virus.vx *= orbBounce;
}

void stepFlyingOrb(Orb& orb, float cameraX) {
    orb.update(0.0f, 0.0f);  // a flying copy needs no leader
    if (!orb.isThrown() && !orb.isDropped()) return;
    float floor = currentLevel.floorAt(orb.x);
    float ceiling = currentLevel.ceilingAt(orb.x);
    if (orb.y < floor) {
        orb.countBounce();
        orb.y = floor;
        orb.vy *= orbBounce;
    } else if (orb.y > ceiling) {
        orb.countBounce();
        orb.y = ceiling;
        orb.vy *= orbBounce;
    }
    if (outsideLeash(orb.x, orb.vx, cameraX)) {
        orb.countBounce();
        orb.vx *= orbBounce;
    }
}

bool stepShot(Projectile& shot, float dt) {
    shot.x += shot.vx * dt;
    shot.y += shot.vy * dt;
    shot.age += dt;
    return shot.age <= shot.lifetime();
}

bool isKillable(const Virus& virus) { return virus.kind != VirusKind::Barrier; }
