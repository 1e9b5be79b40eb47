// world_step.cpp -- one step of the world: motion, walls, the chain, hits and damage
#include "game/world_step.h"

#include "game/notices.h"
#include "game/orb.h"
#include "game/player.h"
#include "game/projectile.h"
#include "game/sounds.h"
#include "game/virus.h"
#include "world/level.h"

constexpr float maxSpeed = 360.0f;        // |vx| limit
constexpr float craftBounce = -0.5f;      // craft at walls and level ends
constexpr float virusWallBounce = -0.5f;
constexpr float softBounce = -0.7f;       // orbs at walls, Barriers and the leash; viruses at the leash
constexpr float leash = 480.0f;           // how far either side of the camera things may fly
constexpr float contactDamage = 0.03f;
constexpr float shotDamage = 0.05f;
constexpr float tiltPerSpeed = 180.0f;    // tilt at full speed, degrees per second

// Set by any hit of the step that leaves the craft with no health, as every such hit ends the game.
static bool healthRanOut = false;

static void loseHealth(float amount) {
    player.health -= amount;
    if (player.health <= 0.0f) healthRanOut = true;
}

void moveCraft(Player& craft, float dt) {
    craft.vx += craft.ax * dt;
    craft.vy += craft.ay * dt;
    if (craft.vx > maxSpeed) craft.vx = maxSpeed;
    else if (craft.vx < -maxSpeed) craft.vx = -maxSpeed;
    craft.x += craft.vx * dt;
    craft.y += craft.vy * dt;

    // Put back on the bound whichever way it was moving.
    float floor = currentLevel.floorAt(craft.x);
    float ceiling = currentLevel.ceilingAt(craft.x);
    if (craft.y < floor) {
        craft.y = floor;
        craft.vy *= craftBounce;
    } else if (craft.y > ceiling) {
        craft.y = ceiling;
        craft.vy *= craftBounce;
    }
}

void keepCraftInLevel(Player& craft) {
    if (craft.x < currentLevel.playerMinX()) {
        craft.x = currentLevel.playerMinX();
        craft.vx *= craftBounce;
    } else if (craft.x > currentLevel.playerMaxX()) {
        craft.x = currentLevel.playerMaxX();
        craft.vx *= craftBounce;
    }
}

static bool outsideLeash(float x, float vx, float cameraX) {
    return (x < cameraX - leash && vx < 0.0f) || (x > cameraX + leash && vx > 0.0f);
}

void bounceFlyingOrb(Orb& orb, float cameraX) {
    float floor = currentLevel.floorAt(orb.x);
    float ceiling = currentLevel.ceilingAt(orb.x);
    if (orb.y < floor) {
        orb.countBounce();
        orb.y = floor;
        orb.vy *= softBounce;
    } else if (orb.y > ceiling) {
        orb.countBounce();
        orb.y = ceiling;
        orb.vy *= softBounce;
    }
    if (outsideLeash(orb.x, orb.vx, cameraX)) {
        orb.countBounce();
        orb.vx *= softBounce;
    }
}

// A virus already moving away from the wall is left alone.
void bounceActiveVirus(Virus& virus, float cameraX) {
    float floor = currentLevel.floorAt(virus.x);
    float ceiling = currentLevel.ceilingAt(virus.x);
    if (virus.y < floor && virus.vy < 0.0f) {
        virus.y = floor;
        virus.vy *= virusWallBounce;
    } else if (virus.y > ceiling && virus.vy > 0.0f) {
        virus.y = ceiling;
        virus.vy *= virusWallBounce;
    }
    if (outsideLeash(virus.x, virus.vx, cameraX)) virus.vx *= softBounce;
}

// The chain follows index order: the first carried orb trails the craft, each later one the
// carried orb before it. A just-collected orb joins the chain in the next pass.
static void updateOrbs(float dt) {
    int leader = noOrb;
    for (int i = 0; i < currentLevel.orbCount; i++) {
        Orb& orb = currentLevel.orbAt(i);
        if (orb.isSpent()) continue;
        if (orb.isCarried()) {
            if (leader == noOrb) {
                orb.update(player.x, player.y, dt);
                player.headOrb = i;
            } else {
                const Orb& ahead = currentLevel.orbAt(leader);
                orb.update(ahead.x, ahead.y, dt);
            }
            leader = i;
            continue;
        }
        if (orb.isThrown() || orb.isDropped()) {
            orb.update(0.0f, 0.0f, dt);  // the flight step; only a carried orb uses the leader point
            bounceFlyingOrb(orb, currentLevel.cameraX);
            if (orb.bounces < 1) continue;  // a thrown orb must bounce once before it can be caught
        }
        if (orb.inPickupRange(player.x, player.y)) {
            orb.pickUp(player.x, player.y);
            reportedSounds.report(Sound::OrbPickedUp);
        }
    }
}

void reboundOffBarrier(Orb& orb, const Virus& barrier) {
    orb.countBounce();
    orb.reboundFrom(barrier.x, barrier.y);
    orb.vx *= softBounce;
    orb.vy *= softBounce;
}

// Every thrown orb inside the virus hits it; the hit that kills it counts it off once.
static void strikeWithThrownOrbs(Virus& virus) {
    for (int j = 0; j < currentLevel.orbCount; j++) {
        Orb& orb = currentLevel.orbAt(j);
        if (!orb.isThrown() || !virus.contains(orb.x, orb.y)) continue;
        bool wasActive = virus.isActive();
        virus.damage(1);
        reportedSounds.report(Sound::OrbStruck);
        if (virus.kind == VirusKind::Barrier) {
            reboundOffBarrier(orb, virus);
        } else {
            orb.spend();
        }
        if (wasActive && virus.isDying()) {
            currentLevel.virusesLeft -= 1;
            reportedSounds.report(Sound::VirusDestroyed);
        }
    }
}

static void updateViruses(float dt) {
    for (int i = 0; i < currentLevel.virusCount; i++) {
        Virus& virus = currentLevel.virusAt(i);
        if (virus.isActive()) {
            virus.update(player.x, player.y, dt);
            bounceActiveVirus(virus, currentLevel.cameraX);

            strikeWithThrownOrbs(virus);

            // Contact counts even for a virus that died just now.
            if (virus.contains(player.x, player.y)) {
                loseHealth(contactDamage);
                reportedSounds.report(Sound::CraftTouched);
                lastHurt = virus.kind == VirusKind::Barrier ? Hurt::Barrier : Hurt::Virus;
                virus.pushOutFrom(player.x, player.y);
                virus.vx *= -1.0f;
                virus.vy *= -1.0f;
                player.vx *= craftBounce;
                player.vy *= craftBounce;
            }
        } else if (virus.isDying()) {
            virus.update(player.x, player.y, dt);
        }
    }
}

// Drops every carried orb; true if there was a chain to drop.
static bool dropChain() {
    bool dropped = false;
    for (int j = 0; j < currentLevel.orbCount; j++) {
        Orb& orb = currentLevel.orbAt(j);
        if (!orb.isCarried()) continue;
        orb.drop();
        dropped = true;
    }
    return dropped;
}

static void updateShots(float dt) {
    for (int i = 0; i < projectileSlots; i++) {
        Projectile& shot = projectileAt(i);
        if (shot.isFree()) continue;
        shot.step(dt);
        if (!shot.isFlying() || !shot.hits(player.x, player.y)) continue;
        if (shot.kind == ProjectileKind::HopperShot && dropChain()) reportedSounds.report(Sound::ChainDropped);
        loseHealth(shotDamage);
        reportedSounds.report(Sound::CraftShot);
        lastHurt = Hurt::Shot;
        shot.burst();
    }
}

WorldStepReport updateWorld(float dt) {
    healthRanOut = false;
    moveCraft(player, dt);
    updateOrbs(dt);
    updateViruses(dt);
    updateShots(dt);
    keepCraftInLevel(player);
    player.tilt = player.vx / maxSpeed * tiltPerSpeed;
    return {healthRanOut};
}
