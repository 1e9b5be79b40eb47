// orb.h -- the player's ammunition: lies loose, trails the craft in a chain, flies when thrown
#pragma once

#include <cstdint>

#include "world/level.h"

enum class OrbState : int32_t {
    Loose = 0,    // at rest; can be picked up
    Carried = 1,  // a link of the chain behind the craft
    Thrown = 3,   // in flight; hits viruses
    Dropped = 4,  // knocked off the chain by a Hopper shot; hits nothing
    Spent = 5,    // used up for the rest of the level
};

struct Orb {
    float x = 0.0f;
    float y = 0.0f;                   // grows upward
    float vx = 0.0f;                  // units per second
    float vy = 0.0f;
    int32_t bounces = 0;              // since the orb was last thrown or dropped
    OrbState state = OrbState::Spent;

    // An empty storage slot: every field 0 and Spent, so nothing updates, collects or draws it.
    Orb() = default;
    Orb(float x, float y);            // Loose at (x, y)

    void pickUp(float px, float py);  // joins the chain, just left of the craft at (px, py)
    void fling(float vx, float vy);   // the throw
    void drop();                      // knocked off the chain: falls from where it is
    void spend();
    void countBounce();
    void follow(float lx, float ly);       // chain link: exactly chain spacing from its leader
    void reboundFrom(float cx, float cy);  // off a Barrier centred at (cx, cy)
    bool inPickupRange(float px, float py) const;
    void update(float lx, float ly, float dt);  // dt seconds by state; (lx, ly) is the leader when Carried

    bool isLoose() const { return state == OrbState::Loose; }
    bool isCarried() const { return state == OrbState::Carried; }
    bool isThrown() const { return state == OrbState::Thrown; }
    bool isDropped() const { return state == OrbState::Dropped; }
    bool isSpent() const { return state == OrbState::Spent; }
};

inline Orb& Level::orbAt(int i) const { return orbs[i]; }
