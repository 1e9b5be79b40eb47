// projectile.h -- virus shots: one fixed pool of slots, each flying, bursting or free
#pragma once

#include <cstdint>

enum class ProjectileKind : int32_t {
    StalkerShot = 0,
    SpinnerShot = 1,
    HopperShot = 2,
    Count,  // not a kind: how many there are, for the tables indexed by kind
};
constexpr int projectileKinds = int(ProjectileKind::Count);

enum class ProjectilePhase : int32_t {
    Free = 0,      // the slot is empty
    Flying = 1,
    Bursting = 2,  // hit the craft; drifts on while it grows and fades
};

struct Projectile {
    ProjectileKind kind = ProjectileKind::StalkerShot;
    float x = 0.0f;
    float y = 0.0f;
    float vx = 0.0f;                               // units per second
    float vy = 0.0f;
    float heading = 0.0f;                          // degrees, fixed at launch; the drawing angle
    ProjectilePhase phase = ProjectilePhase::Free;
    float age = 0.0f;                              // seconds since launch, or since the burst

    void launch(ProjectileKind kind, float x, float y, float vx, float vy);
    void step(float dt);                   // dt seconds on; frees the slot when time is up
    void burst();                          // the shot met the craft
    bool hits(float px, float py) const;   // point closer than the kind's hit radius
    float hitRadius() const;
    float lifetime() const;                // seconds a shot of this kind flies
    float burstScale() const;              // 1 at the burst, 3 at its end
    float burstAlpha() const;              // 1 at the burst, 0 at its end

    bool isFree() const { return phase == ProjectilePhase::Free; }
    bool isFlying() const { return phase == ProjectilePhase::Flying; }
    bool isBursting() const { return phase == ProjectilePhase::Bursting; }
};

constexpr int projectileSlots = 40;
extern Projectile projectiles[projectileSlots];  // fixed pool; lives for the whole run

// Fills the first free slot; with every slot in use the shot is silently not fired (false).
bool spawnProjectile(ProjectileKind kind, float x, float y, float vx, float vy);
void resetProjectiles();          // every slot free at (0, 0); scene initialisation only
Projectile& projectileAt(int i);  // slot i, 0 to projectileSlots - 1
