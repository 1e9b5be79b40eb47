// projectile.cpp -- launching, moving and retiring virus shots in the fixed pool

#include "game/projectile.h"

#include <cmath>
#include <iterator>

#include "game/geometry.h"

constexpr float headingPi = 3.14159f;   // the heading's pi, short on purpose: the drawn angles use it
constexpr float halfTurnDegrees = 180.0f;
constexpr float burstDuration = 0.25f;
constexpr float burstGrowth = 8.0f;     // scale gained per second of burst
constexpr float burstFade = 1.0f / burstDuration;  // full opacity to none

// What the rules read about a kind of shot, one row each; the sprites are the scene's, in a
// table indexed by kind beside the other pictures.
struct ProjectileKindInfo {
    ProjectileKind kind;  // the row's own kind, checked against its place in the table
    float radius;         // hit radius
    float lifetime;       // seconds it flies before its slot is freed
};

constexpr ProjectileKindInfo projectileKindInfo[] = {
    {ProjectileKind::StalkerShot, 35.0f, 2.5f},
    {ProjectileKind::SpinnerShot, 40.0f, 1.5f},
    {ProjectileKind::HopperShot, 50.0f, 4.0f},
};
static_assert(std::size(projectileKindInfo) == projectileKinds, "a row for every kind of shot");
static_assert([] {
    for (int i = 0; i < projectileKinds; i++)
        if (projectileKindInfo[i].kind != ProjectileKind(i)) return false;
    return true;
}(), "each row in its kind's place");

static const ProjectileKindInfo& infoOf(ProjectileKind kind) { return projectileKindInfo[int(kind)]; }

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

float Projectile::hitRadius() const { return infoOf(kind).radius; }

float Projectile::lifetime() const { return infoOf(kind).lifetime; }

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

Projectile& projectileAt(int i) {
    return projectiles[i];
}
