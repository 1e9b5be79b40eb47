// projectile.cpp -- launching, moving and retiring virus shots in the fixed pool

#include "game/projectile.h"

#include <cmath>

#include "game/geometry.h"

constexpr float headingPi = 3.14159f;   // the heading's pi, short on purpose: the drawn angles use it
constexpr float halfTurnDegrees = 180.0f;
constexpr float stalkerShotLifetime = 2.5f;
constexpr float spinnerShotLifetime = 1.5f;
constexpr float hopperShotLifetime = 4.0f;
constexpr float stalkerShotRadius = 35.0f;
constexpr float spinnerShotRadius = 40.0f;
constexpr float hopperShotRadius = 50.0f;
constexpr float burstDuration = 0.25f;
constexpr float burstGrowth = 8.0f;     // scale gained per second of burst
constexpr float burstFade = 1.0f / burstDuration;  // full opacity to none

Projectile projectiles[projectileSlots];

// Degrees of the direction of flight. atan of vy / vx covers the right half; leftward shots
// get half a turn more. Straight up or down divides by zero on purpose: the infinity's arc
// tangent is a quarter turn. A negative zero is taken as zero so that the infinity has the
// sign of vy (an aimed shot straight down has vx = -0), and a shot with no velocity at all
// points right rather than carrying a NaN.
static float headingOf(float vx, float vy) {
    if (vx == 0.0f && vy == 0.0f) return 0.0f;
    if (vx == 0.0f) vx = 0.0f;
    if (vx >= 0.0f) return std::atan(vy / vx) * halfTurnDegrees / headingPi;
    return (std::atan(vy / vx) + headingPi) * halfTurnDegrees / headingPi;
}

void Projectile::launch(ProjectileKind shotKind, float shotX, float shotY, float shotVx, float shotVy) {
    kind = shotKind;
    x = shotX;
    y = shotY;
    vx = shotVx;
    vy = shotVy;
    age = 0.0f;
    phase = ProjectilePhase::Flying;
    heading = headingOf(vx, vy);
}

void Projectile::step(float dt) {
    x += vx * dt;
    y += vy * dt;
    age += dt;
    if (isFlying() && age > lifetime()) phase = ProjectilePhase::Free;
    if (isBursting() && age > burstDuration) phase = ProjectilePhase::Free;
}

void Projectile::burst() {
    phase = ProjectilePhase::Bursting;
    age = 0.0f;
}

bool Projectile::hits(float px, float py) const { return withinRadius(px, py, x, y, hitRadius()); }

float Projectile::hitRadius() const {
    switch (kind) {
    case ProjectileKind::StalkerShot: return stalkerShotRadius;
    case ProjectileKind::SpinnerShot: return spinnerShotRadius;
    case ProjectileKind::HopperShot: return hopperShotRadius;
    }
    return stalkerShotRadius;
}

float Projectile::lifetime() const {
    switch (kind) {
    case ProjectileKind::StalkerShot: return stalkerShotLifetime;
    case ProjectileKind::SpinnerShot: return spinnerShotLifetime;
    case ProjectileKind::HopperShot: return hopperShotLifetime;
    }
    return stalkerShotLifetime;
}

float Projectile::burstScale() const {
    return 1.0f + burstGrowth * age;
}

float Projectile::burstAlpha() const {
    return (burstDuration - age) * burstFade;
}

bool spawnProjectile(ProjectileKind kind, float x, float y, float vx, float vy) {
    for (Projectile& slot : projectiles) {
        if (slot.isFree()) {
            slot.launch(kind, x, y, vx, vy);
            return true;
        }
    }
    return false;
}

void resetProjectiles() {
    for (Projectile& slot : projectiles) slot = Projectile();
}

int projectileCount() {
    return projectileSlots;
}

Projectile& projectileAt(int i) {
    return projectiles[i];
}
