// virus.cpp -- construction, per-kind behaviour, hits and the life-phase timer of the viruses

#include "game/virus.h"

#include <cmath>

#include "game/geometry.h"
#include "game/projectile.h"
#include "game/random.h"
#include "game/sounds.h"

constexpr int drifterHitPoints = 1;
constexpr int stalkerHitPoints = 2;
constexpr int spinnerHitPoints = 3;
constexpr int barrierHitPoints = 10000;  // thrown orbs bounce off; never worn down in play
constexpr int hopperHitPoints = 4;

constexpr float drifterRadius = 35.0f;
constexpr float stalkerRadius = 40.0f;
constexpr float spinnerRadius = 50.0f;
constexpr float hopperRadius = 50.0f;
constexpr float pushOutMargin = 1.0f;    // a pushed virus ends just clear of the point

constexpr float drifterSpeed = 300.0f;
constexpr int drifterSpinChoices = 17;   // -8 to 8 steps
constexpr int drifterSpinMiddle = 8;
constexpr float drifterSpinStep = 25.0f; // degrees per second

constexpr int stalkerDistanceChoices = 100;
constexpr int stalkerNearestDistance = 300;
constexpr float stalkerBand = 50.0f;     // rests anywhere this far beyond keepDistance
constexpr float stalkerSpeed = 200.0f;
constexpr float stalkerShotSpeed = 375.0f;
constexpr float stalkerFirePeriod = 1.0f;

constexpr float spinnerSpeed = 200.0f;
constexpr float spinnerFirePeriod = 0.33f;
constexpr float spinnerTurn = 0.75f;     // radians between shots
constexpr float spinnerShotSpeed = 475.0f;

constexpr float hopperGravity = 300.0f;
constexpr float hopperJumpSpeed = 420.0f;
constexpr float hopperShotSpeed = 300.0f;
constexpr float hopperFirstJumpAt = 8.0f;
constexpr float hopperFirstShootAt = 10.0f;
constexpr float hopperCycle = 12.0f;
constexpr float hopperDone = 1000000.0f; // marks the cycle's jump or shot as taken
constexpr int hopperJumpChoices = 7;     // jumps 5 to 11 s into a later cycle
constexpr int hopperJumpEarliest = 5;
constexpr int hopperShotChoices = 11;    // fires 1 to 11 s into a later cycle
constexpr int hopperShotEarliest = 1;
constexpr float hopperChaseReach = 100.0f;  // craft farther than this sideways is chased
constexpr float hopperChaseAcceleration = 200.0f;

constexpr float wakeReach = 480.0f;      // dormant viruses wake strictly inside this distance of the camera

constexpr float dyingTime = 2.0f;
constexpr float dyingGrowth = 4.0f;      // scale gained per second of dying
constexpr float dyingFade = 1.0f / dyingTime;  // full opacity to none

// The builders use this one for Drifters and Spinners and the plain one for the rest; should
// another kind come through here it ignores the angle, so no field is ever left unset.
Virus::Virus(VirusKind virusKind, float virusX, float virusY, float angle)
    : x(virusX), y(virusY), kind(virusKind), phase(VirusPhase::Dormant) {
    switch (kind) {
    case VirusKind::Drifter:
        hitPoints = drifterHitPoints;
        vx = std::cos(angle) * drifterSpeed;
        vy = std::sin(angle) * drifterSpeed;
        spinRate = static_cast<float>(gameRandomBelow(drifterSpinChoices) - drifterSpinMiddle) * drifterSpinStep;
        break;
    case VirusKind::Stalker:
        hitPoints = stalkerHitPoints;
        keepDistance = static_cast<float>(gameRandomBelow(stalkerDistanceChoices) + stalkerNearestDistance);
        break;
    case VirusKind::Spinner:
        hitPoints = spinnerHitPoints;
        vx = std::cos(angle) * spinnerSpeed;
        vy = std::sin(angle) * spinnerSpeed;
        break;
    case VirusKind::Barrier:
        hitPoints = barrierHitPoints;
        break;
    case VirusKind::Hopper:
        hitPoints = hopperHitPoints;
        jumpAt = hopperFirstJumpAt;
        shootAt = hopperFirstShootAt;
        break;
    case VirusKind::Count: break;
    }
}

Virus::Virus(VirusKind virusKind, float virusX, float virusY) : Virus(virusKind, virusX, virusY, 0.0f) {}

static void moveByVelocity(Virus& virus, float dt) {
    virus.x += virus.vx * dt;
    virus.y += virus.vy * dt;
}

// The unit vector from the craft to the virus, along which a Stalker keeps its distance and shoots.
struct Heading {
    float ux;
    float uy;
    float distance;
};

static Heading awayFromCraft(const Virus& virus, float px, float py) {
    const Offset away = offsetFrom(px, py, virus.x, virus.y);
    return {away.dx / away.length, away.dy / away.length, away.length};
}

static void steerStalker(Virus& virus, float px, float py) {
    const Heading away = awayFromCraft(virus, px, py);
    if (virus.keepDistance > away.distance) {
        virus.vx = stalkerSpeed * away.ux;
        virus.vy = stalkerSpeed * away.uy;
    } else if (away.distance > virus.keepDistance + stalkerBand) {
        virus.vx = -stalkerSpeed * away.ux;
        virus.vy = -stalkerSpeed * away.uy;
    } else {
        virus.vx = 0.0f;
        virus.vy = 0.0f;
    }
}

static void chaseCraft(Virus& virus, float px, float dt) {
    const float dxp = px - virus.x;
    if (dxp > hopperChaseReach) {
        virus.vx += hopperChaseAcceleration * dt;
    } else if (dxp < -hopperChaseReach) {
        virus.vx -= hopperChaseAcceleration * dt;
    }
}

void Virus::move(float px, float py, float dt) {
    switch (kind) {
    case VirusKind::Drifter:
        moveByVelocity(*this, dt);
        rotation -= spinRate * dt;
        break;
    case VirusKind::Stalker:
        moveByVelocity(*this, dt);
        steerStalker(*this, px, py);
        break;
    case VirusKind::Spinner: moveByVelocity(*this, dt); break;
    case VirusKind::Barrier: break;  // moves only when the craft shoves it
    case VirusKind::Hopper:
        moveByVelocity(*this, dt);
        vy -= hopperGravity * dt;
        chaseCraft(*this, px, dt);
        break;
    case VirusKind::Count: break;
    }
}

bool Virus::jumpIfDue() {
    if (kind != VirusKind::Hopper || jumpAt > timer) return false;
    jumpAt = hopperDone;
    vy = hopperJumpSpeed;
    return true;
}

// A Hopper's jump and shot are one per frame, the jump first, so a jump and a shot that fall due
// together leave in consecutive frames.
bool Virus::shotDue() const {
    switch (kind) {
    case VirusKind::Stalker: return timer >= stalkerFirePeriod;
    case VirusKind::Spinner: return timer >= spinnerFirePeriod;
    case VirusKind::Hopper: return jumpAt > timer && shootAt <= timer;
    case VirusKind::Drifter:
    case VirusKind::Barrier:
    case VirusKind::Count: break;
    }
    return false;
}

Projectile Virus::nextShot(float px, float py) const {
    Projectile shot;
    switch (kind) {
    case VirusKind::Stalker: {
        const Heading away = awayFromCraft(*this, px, py);
        shot.launch(ProjectileKind::StalkerShot, x, y, -stalkerShotSpeed * away.ux, -stalkerShotSpeed * away.uy);
        break;
    }
    case VirusKind::Spinner: {
        const float angle = fireAngle + spinnerTurn;  // the turn afterShot makes
        shot.launch(ProjectileKind::SpinnerShot, x, y, std::cos(angle) * spinnerShotSpeed,
                    std::sin(angle) * spinnerShotSpeed);
        break;
    }
    case VirusKind::Hopper: {
        const Offset toCraft = offsetToward(x, y, px, py);
        shot.launch(ProjectileKind::HopperShot, x, y, hopperShotSpeed * toCraft.dx / toCraft.length,
                    hopperShotSpeed * toCraft.dy / toCraft.length);
        break;
    }
    case VirusKind::Drifter:
    case VirusKind::Barrier:
    case VirusKind::Count: break;
    }
    return shot;
}

void Virus::afterShot() {
    switch (kind) {
    case VirusKind::Stalker: timer -= stalkerFirePeriod; break;
    case VirusKind::Spinner:
        timer -= spinnerFirePeriod;
        fireAngle += spinnerTurn;
        break;
    case VirusKind::Hopper: shootAt = hopperDone; break;
    case VirusKind::Drifter:
    case VirusKind::Barrier:
    case VirusKind::Count: break;
    }
}

static Sound firedSound(ProjectileKind kind) {
    switch (kind) {
    case ProjectileKind::StalkerShot: return Sound::StalkerFired;
    case ProjectileKind::SpinnerShot: return Sound::SpinnerFired;
    case ProjectileKind::HopperShot: return Sound::HopperFired;
    }
    return Sound::StalkerFired;
}

static void startHopperCycle(Virus& virus) {
    virus.jumpAt = static_cast<float>(gameRandomBelow(hopperJumpChoices) + hopperJumpEarliest);
    virus.shootAt = static_cast<float>(gameRandomBelow(hopperShotChoices) + hopperShotEarliest);
    virus.timer = 0.0f;
}

// One of these a frame, the first that is due: the Hopper's jump, a shot, the Hopper's next cycle.
void Virus::act(float px, float py) {
    if (jumpIfDue()) return;
    if (shotDue()) {
        const Projectile shot = nextShot(px, py);
        if (spawnProjectile(shot.kind, shot.x, shot.y, shot.vx, shot.vy)) reportedSounds.report(firedSound(shot.kind));
        afterShot();
        return;
    }
    if (kind == VirusKind::Hopper && timer >= hopperCycle) startHopperCycle(*this);
}

void Virus::update(float px, float py, float dt) {
    move(px, py, dt);
    if (isActive()) act(px, py);
}

int32_t countKillable(const Virus* viruses, int32_t count) {
    int32_t killable = 0;
    for (int32_t i = 0; i < count; i++)
        if (viruses[i].kind != VirusKind::Barrier) killable++;
    return killable;
}

bool Virus::wakesAt(float cameraX) const {
    const float dx = x - cameraX;
    return dx > -wakeReach && dx < wakeReach;
}

void Virus::activate() {
    phase = VirusPhase::Active;
}

void Virus::die() {
    phase = VirusPhase::Dying;
    timer = 0.0f;
}

void Virus::damage(int n) {
    hitPoints -= n;
    if (hitPoints <= 0) die();
}

void Virus::tickTimer(float dt) {
    timer += dt;
    if (isDying() && timer > dyingTime) phase = VirusPhase::Dead;
}

bool Virus::contains(float px, float py) const { return withinRadius(px, py, x, y, hitRadius()); }

float Virus::hitRadius() const {
    switch (kind) {
    case VirusKind::Drifter: return drifterRadius;
    case VirusKind::Stalker: return stalkerRadius;
    case VirusKind::Spinner: return spinnerRadius;
    case VirusKind::Barrier: return barrierRadius;
    case VirusKind::Hopper: return hopperRadius;
    case VirusKind::Count: break;
    }
    return drifterRadius;
}

void Virus::pushOutFrom(float px, float py) {
    placeAtDistance(x, y, px, py, hitRadius() + pushOutMargin);
}

float Virus::dyingScale() const {
    return 1.0f + dyingGrowth * timer;
}

float Virus::dyingAlpha() const {
    return (dyingTime - timer) * dyingFade;
}
