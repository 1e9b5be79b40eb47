// player.cpp -- the player's keys and the world step: motion, walls, chain, hits and damage
#include "game/player.h"

#include "app/keys.h"
#include "app/timer.h"
#include "flow/states.h"
#include "game/projectile.h"
#include "world/level.h"

constexpr float steering = 260.0f;        // A and D
constexpr float brake = 260.0f;           // S, against the motion
constexpr float brakeMinSpeed = 40.0f;    // the brake acts only above this speed
constexpr float strokeSpeed = 150.0f;     // W sets vy to this ...
constexpr float strokeBelow = 3.0f;       // ... when vy is below this
constexpr float maxSpeed = 360.0f;        // |vx| limit
constexpr float throwFactor = 1.5f;       // a thrown orb leaves at 1.5 times the craft's velocity
constexpr float craftBounce = -0.5f;      // craft at walls and level ends
constexpr float virusWallBounce = -0.5f;
constexpr float softBounce = -0.7f;       // orbs at walls, Barriers and the leash; viruses at the leash
constexpr float leash = 480.0f;           // how far either side of the camera things may fly
constexpr float contactDamage = 0.03f;
constexpr float shotDamage = 0.05f;
constexpr float animationStep = 0.6f;     // seconds per overlay frame
constexpr float tiltPerSpeed = 180.0f;    // tilt at full speed, degrees per second
constexpr int overlayFrameCount = 3;      // overlay frames of every body on the sprite sheet
constexpr int noOrb = -1;

Player player;
float animTimer = animationStep;
int32_t animFrame = 0;

void steerCraft(Player& craft, bool left, bool right, bool stroke, bool brakes) {
    if (left) craft.ax = -steering;
    else if (right) craft.ax = steering;
    else craft.ax = 0.0f;

    // A stroke and the brake never act in the same frame.
    if (stroke && craft.vy < strokeBelow) {
        craft.vy = strokeSpeed;
    } else if (brakes) {
        if (craft.vx > brakeMinSpeed) craft.ax -= brake;
        else if (craft.vx < -brakeMinSpeed) craft.ax += brake;
    }
}

void handlePlayingKeys() {
    steerCraft(player, keyDown[keyA], keyDown[keyD], keyDown[keyW], keyDown[keyS]);

    if (keyDown[keySpace]) {
        if (!player.throwLatch) {
            // The recorded head may be stale (a dropped chain, a new level): only a carried orb flies.
            int head = player.headOrb;
            if (head >= 0 && head < currentLevel.orbCount && currentLevel.orbAt(head).isCarried()) {
                currentLevel.orbAt(head).fling(throwFactor * player.vx + player.ax, throwFactor * player.vy);
                player.headOrb = noOrb;
            }
            player.throwLatch = true;
        }
    } else {
        player.throwLatch = false;
    }

    updateWorld();
}

static void loseHealth(float amount) {
    player.health -= amount;
    if (player.health <= 0.0f) gameState = GameState::GameOver;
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
static void updateOrbs() {
    int leader = noOrb;
    for (int i = 0; i < currentLevel.orbCount; i++) {
        Orb& orb = currentLevel.orbAt(i);
        if (orb.isSpent()) continue;
        if (orb.isCarried()) {
            if (leader == noOrb) {
                orb.update(player.x, player.y);
                player.headOrb = i;
            } else {
                const Orb& ahead = currentLevel.orbAt(leader);
                orb.update(ahead.x, ahead.y);
            }
            leader = i;
            continue;
        }
        if (orb.isThrown() || orb.isDropped()) {
            orb.update(0.0f, 0.0f);  // the flight step; only a carried orb uses the leader point
            bounceFlyingOrb(orb, currentLevel.cameraX);
            if (orb.bounces < 1) continue;  // a thrown orb must bounce once before it can be caught
        }
        if (orb.inPickupRange(player.x, player.y)) orb.pickUp(player.x, player.y);
    }
}

// Every thrown orb inside the virus hits it; the hit that kills it counts it off once.
static void strikeWithThrownOrbs(Virus& virus) {
    for (int j = 0; j < currentLevel.orbCount; j++) {
        Orb& orb = currentLevel.orbAt(j);
        if (!orb.isThrown() || !virus.contains(orb.x, orb.y)) continue;
        bool wasActive = virus.isActive();
        virus.damage(1);
        if (virus.kind == VirusKind::Barrier) {
            orb.countBounce();
            orb.reboundFrom(virus.x, virus.y);
            orb.vx *= softBounce;
            orb.vy *= softBounce;
        } else {
            orb.spend();
        }
        if (wasActive && virus.isDying()) currentLevel.virusesLeft -= 1;
    }
}

static void updateViruses() {
    for (int i = 0; i < currentLevel.virusCount; i++) {
        Virus& virus = currentLevel.virusAt(i);
        if (virus.isActive()) {
            virus.update(player.x, player.y);
            bounceActiveVirus(virus, currentLevel.cameraX);

            strikeWithThrownOrbs(virus);

            // Contact counts even for a virus that died just now.
            if (virus.contains(player.x, player.y)) {
                loseHealth(contactDamage);
                virus.pushOutFrom(player.x, player.y);
                virus.vx *= -1.0f;
                virus.vy *= -1.0f;
                player.vx *= craftBounce;
                player.vy *= craftBounce;
            }
        } else if (virus.isDying()) {
            virus.update(player.x, player.y);
        }
    }
}

static void updateShots() {
    for (int i = 0; i < projectileCount(); i++) {
        Projectile& shot = projectileAt(i);
        if (shot.isFree()) continue;
        shot.step();
        if (!shot.isFlying() || !shot.hits(player.x, player.y)) continue;
        if (shot.kind == ProjectileKind::HopperShot) {
            for (int j = 0; j < currentLevel.orbCount; j++)
                if (currentLevel.orbAt(j).isCarried()) currentLevel.orbAt(j).drop();
        }
        loseHealth(shotDamage);
        shot.burst();
    }
}

// Running out of health does not cut the step short: the rest of the frame runs as usual.
void updateWorld() {
    moveCraft(player, frameDelta);
    updateOrbs();
    updateViruses();
    updateShots();
    keepCraftInLevel(player);
    player.tilt = player.vx / maxSpeed * tiltPerSpeed;
}

void advanceAnimation() {
    animTimer -= frameDelta;
    if (animTimer < 0.0f) {  // at most one step per pass, even after a long frame
        animTimer += animationStep;
        animFrame += 1;
    }
    for (int i = 0; i < currentLevel.virusCount; i++) {
        Virus& virus = currentLevel.virusAt(i);
        if (!virus.isDormant()) virus.tickTimer();
    }
}

int overlayFrame(int i) { return (i + animFrame) % overlayFrameCount; }
