// orb.cpp -- picking up, chaining, throwing and the falling flight of the orbs

#include "game/orb.h"

#include <cmath>

#include "game/geometry.h"
#include "game/virus.h"

constexpr float pickupDistance = 25.0f;
constexpr float chainSpacing = 40.0f;
constexpr float pickupOffset = 40.0f;       // a collected orb starts this far left of the craft
constexpr float orbGravity = 160.0f;
constexpr int thrownRestBounces = 2;        // rests at an apex after more bounces than this
constexpr int droppedRestBounces = 1;
constexpr float barrierReboundDistance = barrierRadius + 1.0f;  // just outside a Barrier's hit radius

Orb::Orb(float orbX, float orbY) : x(orbX), y(orbY), state(OrbState::Loose) {}

void Orb::pickUp(float px, float py) {
    state = OrbState::Carried;
    x = px - pickupOffset;
    y = py;
}

void Orb::fling(float throwVx, float throwVy) {
    bounces = 0;
    vx = throwVx;
    vy = throwVy;
    state = OrbState::Thrown;
}

void Orb::drop() {
    state = OrbState::Dropped;
    vx = 0.0f;
    vy = 0.0f;
    bounces = 0;
}

void Orb::spend() {
    state = OrbState::Spent;
}

void Orb::countBounce() {
    bounces += 1;
}

void Orb::follow(float lx, float ly) {
    placeAtDistance(x, y, lx, ly, chainSpacing);
}

void Orb::reboundFrom(float cx, float cy) {
    placeAtDistance(x, y, cx, cy, barrierReboundDistance);
}

bool Orb::inPickupRange(float px, float py) const { return withinRadius(px, py, x, y, pickupDistance); }

// Falls under gravity; once it has bounced enough it stops at the top of its next arc and
// hangs there, in mid-air if need be, to be collected again. The move uses the new vy.
static void flightStep(Orb& orb, int restBounces, float dt) {
    const float oldVy = orb.vy;
    orb.vy = oldVy - orbGravity * dt;
    if (oldVy >= 0.0f && orb.vy < 0.0f && orb.bounces > restBounces) {
        orb.vx = 0.0f;
        orb.vy = 0.0f;
        orb.state = OrbState::Loose;
        return;
    }
    orb.x += orb.vx * dt;
    orb.y += orb.vy * dt;
}

void Orb::update(float lx, float ly, float dt) {
    switch (state) {
    case OrbState::Carried: follow(lx, ly); break;
    case OrbState::Thrown: flightStep(*this, thrownRestBounces, dt); break;
    case OrbState::Dropped: flightStep(*this, droppedRestBounces, dt); break;
    case OrbState::Loose:
    case OrbState::Spent: break;
    }
}
