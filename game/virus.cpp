// virus.cpp -- one row per kind of virus, and construction, movement, firing, hits and the life-phase timer by it

#include "game/virus.h"

#include <cmath>
#include <iterator>

#include "game/geometry.h"
#include "game/projectile.h"
#include "game/random.h"
#include "game/sounds.h"

constexpr float pushOutMargin = 1.0f;    // a pushed virus ends just clear of the point

constexpr int drifterSpinChoices = 17;   // -8 to 8 steps
constexpr int drifterSpinMiddle = 8;
constexpr float drifterSpinStep = 25.0f; // degrees per second

constexpr int stalkerDistanceChoices = 100;
constexpr int stalkerNearestDistance = 300;
constexpr float stalkerBand = 50.0f;     // rests anywhere this far beyond keepDistance
constexpr float stalkerSpeed = 200.0f;

constexpr float hopperGravity = 300.0f;
constexpr float hopperJumpSpeed = 420.0f;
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

// ---- helpers of the kinds' steps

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

static void startHopperCycle(Virus& virus) {
    virus.jumpAt = static_cast<float>(gameRandomBelow(hopperJumpChoices) + hopperJumpEarliest);
    virus.shootAt = static_cast<float>(gameRandomBelow(hopperShotChoices) + hopperShotEarliest);
    virus.timer = 0.0f;
}

struct ShotVelocity {
    float vx;
    float vy;
};

// ---- the kinds

// What the rules read about a kind, one row each, as Doom's mobjinfo gives every kind of thing
// its numbers and flags. What a kind does that is code rather than numbers (the Drifter's and
// the Stalker's draws, how each moves, how each aims) is a function the row names. The sprites
// are the scene's, in tables indexed by kind beside the other pictures.
struct VirusKindInfo {
    VirusKind kind;                // the row's own kind, checked against its place in the table
    int32_t hitPoints = 0;
    float radius = 0.0f;           // hit radius
    bool killable = true;          // false: thrown orbs rebound, and a level is won without it
    float launchSpeed = 0.0f;      // units per second along the builder's angle; 0: starts still
    void (*start)(Virus&) = nullptr;  // its own fields at construction, random draws included
    void (*move)(Virus&, float px, float py, float dt) = nullptr;
    // Firing: on the firing clock every firePeriod seconds, or, for a kind that jumps, once in
    // each jump cycle after the jump.
    float firePeriod = 0.0f;       // 0: not on the clock
    bool jumps = false;            // a cycle of hopperCycle seconds: a jump, one shot, a new cycle
    ProjectileKind shot = ProjectileKind::StalkerShot;
    float shotSpeed = 0.0f;
    float fireTurn = 0.0f;         // radians the aim turns after each shot
    Sound fired = Sound::StalkerFired;
    ShotVelocity (*aim)(const Virus&, const VirusKindInfo&, float px, float py) = nullptr;  // null: never fires
};

static void drawSpin(Virus& virus) {
    virus.spinRate = static_cast<float>(gameRandomBelow(drifterSpinChoices) - drifterSpinMiddle) * drifterSpinStep;
}

static void drawKeepDistance(Virus& virus) {
    virus.keepDistance = static_cast<float>(gameRandomBelow(stalkerDistanceChoices) + stalkerNearestDistance);
}

static void startFirstHopperCycle(Virus& virus) {
    virus.jumpAt = hopperFirstJumpAt;
    virus.shootAt = hopperFirstShootAt;
}

static void moveDrifter(Virus& virus, float, float, float dt) {
    moveByVelocity(virus, dt);
    virus.rotation -= virus.spinRate * dt;
}

static void moveStalker(Virus& virus, float px, float py, float dt) {
    moveByVelocity(virus, dt);
    steerStalker(virus, px, py);
}

static void moveStraight(Virus& virus, float, float, float dt) { moveByVelocity(virus, dt); }

static void standStill(Virus&, float, float, float) {}  // moves only when the craft shoves it

static void moveHopper(Virus& virus, float px, float, float dt) {
    moveByVelocity(virus, dt);
    virus.vy -= hopperGravity * dt;
    chaseCraft(virus, px, dt);
}

// Back along the line it keeps its distance on.
static ShotVelocity aimStalker(const Virus& virus, const VirusKindInfo& info, float px, float py) {
    const Heading away = awayFromCraft(virus, px, py);
    return {-info.shotSpeed * away.ux, -info.shotSpeed * away.uy};
}

// Blind to the craft: the next step of its turning stream.
static ShotVelocity aimSpinner(const Virus& virus, const VirusKindInfo& info, float, float) {
    const float angle = virus.fireAngle + info.fireTurn;  // the turn afterShot makes
    return {std::cos(angle) * info.shotSpeed, std::sin(angle) * info.shotSpeed};
}

static ShotVelocity aimHopper(const Virus& virus, const VirusKindInfo& info, float px, float py) {
    const Offset toCraft = offsetToward(virus.x, virus.y, px, py);
    return {info.shotSpeed * toCraft.dx / toCraft.length, info.shotSpeed * toCraft.dy / toCraft.length};
}

constexpr VirusKindInfo virusKindInfo[] = {
    {.kind = VirusKind::Drifter, .hitPoints = 1, .radius = 35.0f, .launchSpeed = 300.0f, .start = drawSpin,
     .move = moveDrifter},
    {.kind = VirusKind::Stalker, .hitPoints = 2, .radius = 40.0f, .start = drawKeepDistance, .move = moveStalker,
     .firePeriod = 1.0f, .shot = ProjectileKind::StalkerShot, .shotSpeed = 375.0f, .fired = Sound::StalkerFired,
     .aim = aimStalker},
    {.kind = VirusKind::Spinner, .hitPoints = 3, .radius = 50.0f, .launchSpeed = 200.0f, .move = moveStraight,
     .firePeriod = 0.33f, .shot = ProjectileKind::SpinnerShot, .shotSpeed = 475.0f, .fireTurn = 0.75f,
     .fired = Sound::SpinnerFired, .aim = aimSpinner},
    // Thrown orbs bounce off it; its hit points are never worn down in play.
    {.kind = VirusKind::Barrier, .hitPoints = 10000, .radius = barrierRadius, .killable = false, .move = standStill},
    {.kind = VirusKind::Hopper, .hitPoints = 4, .radius = 50.0f, .start = startFirstHopperCycle, .move = moveHopper,
     .jumps = true, .shot = ProjectileKind::HopperShot, .shotSpeed = 300.0f, .fired = Sound::HopperFired,
     .aim = aimHopper},
};
static_assert(std::size(virusKindInfo) == virusKinds, "a row for every kind of virus");

// Each row in its kind's place, every kind moving somehow, and a kind aims if and only if it fires.
static_assert([] {
    for (int i = 0; i < virusKinds; i++) {
        const VirusKindInfo& info = virusKindInfo[i];
        const bool fires = info.firePeriod > 0.0f || info.jumps;
        if (info.kind != VirusKind(i) || info.move == nullptr || fires != (info.aim != nullptr)) return false;
    }
    return true;
}(), "each row in its kind's place, moving, and aiming if it fires");

static const VirusKindInfo& infoOf(VirusKind kind) { return virusKindInfo[int(kind)]; }

// ---- the functions virus.h declares

// The builders use this one for Drifters and Spinners and the plain one for the rest; a kind
// that starts still ignores the angle, so no field is ever left unset.
Virus::Virus(VirusKind virusKind, float virusX, float virusY, float angle)
    : x(virusX), y(virusY), kind(virusKind), phase(VirusPhase::Dormant) {
    const VirusKindInfo& info = infoOf(kind);
    hitPoints = info.hitPoints;
    if (info.launchSpeed != 0.0f) {
        vx = std::cos(angle) * info.launchSpeed;
        vy = std::sin(angle) * info.launchSpeed;
    }
    if (info.start != nullptr) info.start(*this);
}

Virus::Virus(VirusKind virusKind, float virusX, float virusY) : Virus(virusKind, virusX, virusY, 0.0f) {}

void Virus::move(float px, float py, float dt) { infoOf(kind).move(*this, px, py, dt); }

bool Virus::jumpIfDue() {
    if (!infoOf(kind).jumps || jumpAt > timer) return false;
    jumpAt = hopperDone;
    vy = hopperJumpSpeed;
    return true;
}

// A Hopper's jump and shot are one per frame, the jump first, so a jump and a shot that fall due
// together leave in consecutive frames.
bool Virus::shotDue() const {
    const VirusKindInfo& info = infoOf(kind);
    if (info.jumps) return jumpAt > timer && shootAt <= timer;
    return info.firePeriod > 0.0f && timer >= info.firePeriod;
}

Projectile Virus::nextShot(float px, float py) const {
    Projectile shot;
    const VirusKindInfo& info = infoOf(kind);
    if (info.aim == nullptr) return shot;
    const ShotVelocity velocity = info.aim(*this, info, px, py);
    shot.launch(info.shot, x, y, velocity.vx, velocity.vy);
    return shot;
}

void Virus::afterShot() {
    const VirusKindInfo& info = infoOf(kind);
    if (info.jumps) {
        shootAt = hopperDone;
    } else if (info.firePeriod > 0.0f) {
        timer -= info.firePeriod;
        fireAngle += info.fireTurn;
    }
}

// One of these a frame, the first that is due: the Hopper's jump, a shot, the Hopper's next cycle.
void Virus::act(float px, float py) {
    if (jumpIfDue()) return;
    const VirusKindInfo& info = infoOf(kind);
    if (shotDue()) {
        const Projectile shot = nextShot(px, py);
        if (spawnProjectile(shot.kind, shot.x, shot.y, shot.vx, shot.vy)) reportedSounds.report(info.fired);
        afterShot();
        return;
    }
    if (info.jumps && timer >= hopperCycle) startHopperCycle(*this);
}

void Virus::update(float px, float py, float dt) {
    move(px, py, dt);
    if (isActive()) act(px, py);
}

bool Virus::isKillable() const { return infoOf(kind).killable; }

int32_t countKillable(const Virus* viruses, int32_t count) {
    int32_t killable = 0;
    for (int32_t i = 0; i < count; i++)
        if (viruses[i].isKillable()) killable++;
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

float Virus::hitRadius() const { return infoOf(kind).radius; }

void Virus::pushOutFrom(float px, float py) {
    placeAtDistance(x, y, px, py, hitRadius() + pushOutMargin);
}

float Virus::dyingScale() const {
    return 1.0f + dyingGrowth * timer;
}

float Virus::dyingAlpha() const {
    return (dyingTime - timer) * dyingFade;
}
