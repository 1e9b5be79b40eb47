// virus.h -- the enemies: five kinds that drift, keep their distance, spray shots, jump or block
#pragma once

#include <cstdint>

#include "game/projectile.h"
#include "world/level.h"

enum class VirusKind : int32_t {
    Drifter = 0,  // straight line, spins
    Stalker = 1,  // keeps a band of distance from the craft, aimed shots
    Spinner = 2,  // straight line, a turning stream of shots
    Barrier = 3,  // heavy obstacle; never moves by itself, never dies in practice
    Hopper = 4,   // jumps, chases sideways, one aimed shot per cycle
    Count,        // not a kind: how many there are, for the tables indexed by kind
};
constexpr int virusKinds = int(VirusKind::Count);

enum class VirusPhase : int32_t {
    Dormant = 0,  // asleep until the scene first draws it near the camera
    Active = 1,
    Dying = 2,    // growing and fading for a while after its last hit point
    Dead = 3,     // final: neither updated, drawn nor tested
};

constexpr float barrierRadius = 70.0f;  // orbs rebound from just outside it

struct Virus {
    float x = 0.0f;
    float y = 0.0f;
    float vx = 0.0f;            // units per second
    float vy = 0.0f;
    float rotation = 0.0f;      // degrees as drawn; only the Drifter turns
    VirusKind kind = VirusKind::Drifter;
    VirusPhase phase = VirusPhase::Dead;
    float keepDistance = 0.0f;  // Stalker: near edge of the band it keeps from the craft
    float fireAngle = 0.0f;     // Spinner: direction of its last shot, radians
    float jumpAt = 0.0f;        // Hopper: timer value of this cycle's jump
    float shootAt = 0.0f;       // Hopper: timer value of this cycle's shot
    int32_t hitPoints = 0;
    float timer = 0.0f;         // firing clock while Active, time since death while Dying
    float spinRate = 0.0f;      // Drifter: degrees per second taken off rotation

    // An empty storage slot: every field 0 and Dead, so nothing updates or draws it.
    Virus() = default;
    // Drifter and Spinner, moving along `angle` (radians). A Drifter draws one random number.
    Virus(VirusKind kind, float x, float y, float angle);
    // Stalker, Barrier and Hopper, standing still. A Stalker draws one random number.
    Virus(VirusKind kind, float x, float y);

    // One frame of the kind's behaviour, (px, py) being the craft: it moves for dt seconds, then,
    // while Active, acts on its timer.
    void update(float px, float py, float dt);
    void move(float px, float py, float dt);  // the motion alone, as a Dying virus keeps it up
    void act(float px, float py);     // Stalker and Spinner shots; the Hopper's jump, shot and new cycle
    bool jumpIfDue();                 // Hopper: the cycle's jump, once its time has come; no other kind jumps
    // The shot act fires this frame, taken apart so that a forecast can run it on a copy without
    // spawning anything: whether one is due, the shot itself toward the craft at (px, py), and
    // the firing clock after it.
    bool shotDue() const;
    Projectile nextShot(float px, float py) const;  // a free slot for a kind that never fires
    void afterShot();
    bool wakesAt(float cameraX) const;  // close enough to a camera at cameraX for a Dormant one to wake
    void activate();
    void die();
    void damage(int n);               // no phase test: a Dying virus dies again
    void tickTimer(float dt);         // every frame while not Dormant
    bool contains(float px, float py) const;  // point closer than hitRadius
    float hitRadius() const;
    bool isKillable() const;          // false for a Barrier: orbs rebound, and a level is won without it
    void pushOutFrom(float px, float py);     // moves the virus to hitRadius + 1 from the point
    float dyingScale() const;         // 1 at death, 9 two seconds later
    float dyingAlpha() const;         // 1 at death, 0 two seconds later

    bool isDormant() const { return phase == VirusPhase::Dormant; }
    bool isActive() const { return phase == VirusPhase::Active; }
    bool isDying() const { return phase == VirusPhase::Dying; }
    bool isDead() const { return phase == VirusPhase::Dead; }
};

// How many of the viruses are killable: the ones a level is won by destroying.
int32_t countKillable(const Virus* viruses, int32_t count);

inline Virus& Level::virusAt(int i) const { return viruses[i]; }
