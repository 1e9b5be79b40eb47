// virus.cpp -- construction, per-kind behaviour, hits and the life-phase timer of the viruses

#include "game/virus.h"

#include <cmath>

#include "app/timer.h"
#include "game/geometry.h"
#include "game/projectile.h"
#include "game/random.h"

constexpr int drifterHitPoints = 1;
constexpr int stalkerHitPoints = 2;
constexpr int spinnerHitPoints = 3;
constexpr int barrierHitPoints = 10000;  // thrown orbs bounce off; never worn down in play
constexpr int hopperHitPoints = 4;

constexpr float drifterRadius = 35.0f;
constexpr float stalkerRadius = 40.0f;
constexpr float spinnerRadius = 50.0f;
constexpr float barrierRadius = 70.0f;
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

constexpr float dyingTime = 2.0f;
constexpr float dyingGrowth = 4.0f;      // scale gained per second of dying
constexpr float dyingFade = 0.5f;        // 1 / dyingTime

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
    }
}

Virus::Virus(VirusKind virusKind, float virusX, float virusY) : Virus(virusKind, virusX, virusY, 0.0f) {}

static void moveByVelocity(Virus& virus) {
    virus.x += virus.vx * frameDelta;
    virus.y += virus.vy * frameDelta;
}

static void updateDrifter(Virus& virus) {
    moveByVelocity(virus);
    virus.rotation -= virus.spinRate * frameDelta;
}

static void updateStalker(Virus& virus, float px, float py) {
    moveByVelocity(virus);
    const Offset away = offsetFrom(px, py, virus.x, virus.y);
    const float ux = away.dx / away.length;
    const float uy = away.dy / away.length;
    if (virus.keepDistance > away.length) {
        virus.vx = stalkerSpeed * ux;
        virus.vy = stalkerSpeed * uy;
    } else if (away.length > virus.keepDistance + stalkerBand) {
        virus.vx = -stalkerSpeed * ux;
        virus.vy = -stalkerSpeed * uy;
    } else {
        virus.vx = 0.0f;
        virus.vy = 0.0f;
    }
    if (virus.isActive() && virus.timer >= stalkerFirePeriod) {
        spawnProjectile(ProjectileKind::StalkerShot, virus.x, virus.y, -stalkerShotSpeed * ux, -stalkerShotSpeed * uy);
        virus.timer -= stalkerFirePeriod;
    }
}

static void updateSpinner(Virus& virus) {
    moveByVelocity(virus);
    if (virus.isActive() && virus.timer >= spinnerFirePeriod) {
        virus.timer -= spinnerFirePeriod;
        virus.fireAngle += spinnerTurn;
        spawnProjectile(ProjectileKind::SpinnerShot, virus.x, virus.y,
                        std::cos(virus.fireAngle) * spinnerShotSpeed, std::sin(virus.fireAngle) * spinnerShotSpeed);
    }
}

// Jump, shot and restart are one per frame, in that order of precedence, so a jump and a shot
// that fall due together leave in consecutive frames.
static void updateHopper(Virus& virus, float px, float py) {
    moveByVelocity(virus);
    virus.vy -= hopperGravity * frameDelta;
    if (virus.isActive()) {
        if (virus.jumpAt <= virus.timer) {
            virus.jumpAt = hopperDone;
            virus.vy = hopperJumpSpeed;
        } else if (virus.shootAt <= virus.timer) {
            virus.shootAt = hopperDone;
            const Offset away = offsetFrom(px, py, virus.x, virus.y);
            spawnProjectile(ProjectileKind::HopperShot, virus.x, virus.y,
                            hopperShotSpeed * -away.dx / away.length, hopperShotSpeed * -away.dy / away.length);
        } else if (virus.timer >= hopperCycle) {
            virus.jumpAt = static_cast<float>(gameRandomBelow(hopperJumpChoices) + hopperJumpEarliest);
            virus.shootAt = static_cast<float>(gameRandomBelow(hopperShotChoices) + hopperShotEarliest);
            virus.timer = 0.0f;
        }
    }
    const float dxp = px - virus.x;
    if (dxp > hopperChaseReach) {
        virus.vx += hopperChaseAcceleration * frameDelta;
    } else if (dxp < -hopperChaseReach) {
        virus.vx -= hopperChaseAcceleration * frameDelta;
    }
}

void Virus::update(float px, float py) {
    switch (kind) {
    case VirusKind::Drifter: updateDrifter(*this); break;
    case VirusKind::Stalker: updateStalker(*this, px, py); break;
    case VirusKind::Spinner: updateSpinner(*this); break;
    case VirusKind::Barrier: break;  // moves only when the craft shoves it
    case VirusKind::Hopper: updateHopper(*this, px, py); break;
    }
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

void Virus::tickTimer() {
    timer += frameDelta;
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
