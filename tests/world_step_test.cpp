// world_step_test.cpp -- the rules of one frame of play, run through the real loop with a fixed step
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "flow/states.h"
#include "game/animation.h"
#include "game/orb.h"
#include "game/player.h"
#include "game/projectile.h"
#include "game/virus.h"
#include "platform/keys.h"
#include "platform/timer.h"
#include "support/game_driver.h"
#include "world/level.h"

namespace {

constexpr float stageX = 1000.0f;  // a wide stretch of the first tunnel
constexpr float gravity = -160.0f;
constexpr float orbGravity = 160.0f;
constexpr float steering = 260.0f;
constexpr float throwFactor = 1.5f;
constexpr float strokeSpeed = 150.0f;
constexpr float chainSpacing = 40.0f;
constexpr float orbBounce = -0.7f;
constexpr float craftBounce = -0.5f;
constexpr float barrierRebound = 71.0f;
constexpr float barrierShove = 71.0f;
constexpr float contactDamage = 0.03f;
constexpr float shotDamage = 0.05f;
constexpr float dyingSeconds = 2.0f;
constexpr float quarterTurnUp = 1.5707964f;  // radians: straight up
constexpr float onePlace = 1e-3f;         // positions after a square root
constexpr float leash = 480.0f;           // how far either side of the camera bodies may fly
constexpr float speedLimit = 360.0f;
constexpr float tiltAtLimit = 180.0f;     // degrees per second at full speed
constexpr float pickupDistance = 25.0f;
constexpr float animationStep = 0.6f;
constexpr int noKey = 0;

float distance(float ax, float ay, float bx, float by) { return std::hypot(ax - bx, ay - by); }

class WorldStep : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.start()) << "the scene did not initialise; are the ten Data/ pictures there?";
        game.play();
        ASSERT_EQ(gameState, GameState::Playing);
        game.clearStage();
        middleY = (currentLevel.floorAt(stageX) + currentLevel.ceilingAt(stageX)) / 2;
        currentLevel.cameraX = stageX;
        currentLevel.cameraY = middleY;
        placeCraft(stageX, middleY, 0.0f, 0.0f);
        player.headOrb = -1;
    }

    static void placeCraft(float x, float y, float vx, float vy) {
        player.x = x;
        player.y = y;
        player.vx = vx;
        player.vy = vy;
    }

    static Virus& placeVirus(int index, const Virus& virus) {
        Virus& placed = currentLevel.virusAt(index);
        placed = virus;
        placed.activate();
        return placed;
    }

    static Orb& carriedOrb(int index, float x, float y) {
        Orb& orb = currentLevel.orbAt(index);
        orb = Orb(x, y);
        orb.state = OrbState::Carried;
        return orb;
    }

    // Where an explicit Euler step of the craft, with no keys and no wall, leaves it.
    struct Motion {
        float x, y, vx, vy;
    };
    static Motion craftStep(float x, float y, float vx, float vy, float ax) {
        const float dt = frameDelta;
        Motion m{x, y, vx + ax * dt, vy + gravity * dt};
        m.x += m.vx * dt;
        m.y += m.vy * dt;
        return m;
    }

    GameDriver game;
    float middleY = 0.0f;
};

// Space with two orbs trailing: the head flies at 1.5 times the craft's velocity plus the steering
// push, strikes a Stalker, and the second throw finishes it off: counted once, dead 2 s later.
TEST_F(WorldStep, twoThrownOrbsFinishAStalkerCountedOnceAndItIsDeadTwoSecondsLater) {
    carriedOrb(0, stageX - chainSpacing, middleY);
    carriedOrb(1, stageX - 2 * chainSpacing, middleY);
    // It keeps its place while the craft stays between 130 and 180 units away.
    Virus& stalker = placeVirus(5, Virus(VirusKind::Stalker, stageX + 160.0f, middleY));
    stalker.keepDistance = 130.0f;
    currentLevel.virusesLeft = 2;
    const int leftBefore = currentLevel.virusesLeft;

    game.frames(1);
    ASSERT_EQ(player.headOrb, 0) << "the orb pass records the head of the chain";

    player.vx = 100.0f;
    player.vy = 0.0f;
    game.press(keyD);
    game.press(keySpace);
    game.settle();
    const float vx = player.vx;
    const float vy = player.vy;
    game.frames(1);
    const Orb& first = currentLevel.orbAt(0);
    ASSERT_TRUE(first.isThrown());
    EXPECT_FLOAT_EQ(first.vx, throwFactor * vx + steering);
    EXPECT_FLOAT_EQ(first.vy, throwFactor * vy - orbGravity * frameDelta);
    EXPECT_EQ(player.headOrb, 1) << "the next carried orb heads the chain";

    game.release(keySpace);
    game.frames(1);
    game.press(keySpace);
    game.frames(1);
    const Orb& second = currentLevel.orbAt(1);
    ASSERT_TRUE(second.isThrown());
    game.release(keySpace);
    game.release(keyD);

    // The second orb left two passes after the first from the same place behind the craft, so it
    // lands in a later step: the first hit is seen on its own. It takes one hit point; the Stalker
    // lives on and is not counted.
    int frames = 0;
    while (!first.isSpent() && frames++ < 60) game.frames(1);
    ASSERT_TRUE(first.isSpent()) << "the first orb never reached the Stalker";
    ASSERT_TRUE(second.isThrown()) << "both orbs struck in one step";
    EXPECT_EQ(stalker.hitPoints, 1);
    EXPECT_TRUE(stalker.isActive());
    EXPECT_EQ(currentLevel.virusesLeft, leftBefore);

    frames = 0;
    while (!second.isSpent() && frames++ < 60) game.frames(1);
    ASSERT_TRUE(second.isSpent()) << "the second orb never reached the Stalker";
    EXPECT_GT(frames, 0) << "the second hit came in the step of the first";
    ASSERT_TRUE(stalker.isDying());
    EXPECT_EQ(stalker.hitPoints, 0);
    EXPECT_EQ(currentLevel.virusesLeft, leftBefore - 1);

    // Its dying timer starts in the step of the hit and runs once in every pass from that one on.
    int passesDying = 1;
    while (stalker.isDying() && passesDying < 200) {
        game.frames(1);
        passesDying++;
    }
    EXPECT_TRUE(stalker.isDead());
    EXPECT_NEAR(float(passesDying) * frameDelta, dyingSeconds, frameDelta);
    EXPECT_EQ(currentLevel.virusesLeft, leftBefore - 1) << "a dying virus is counted off once";
    EXPECT_EQ(gameState, GameState::Playing);
}

TEST_F(WorldStep, steeringStrokeAndBrakeSetTheStepAndTheThrowUsesThem) {
    struct Case {
        const char* what;
        std::vector<int> keys;
        float vx, vy;
        float ax;          // what the keys leave
        float vyFromKeys;  // the vertical speed the step starts from
    };
    const Case cases[] = {
        {"A and D together steer left", {keyA, keyD}, 0, 0, -steering, 0},
        {"braking while steering with the motion cancels", {keyD, keyS}, 100, 0, 0, 0},
        {"braking while steering against it doubles", {keyA, keyS}, 100, 0, -2 * steering, 0},
        {"braking to the left", {keyS}, -100, 0, steering, 0},
        {"no brake at 40 or slower", {keyS}, 40, 0, 0, 0},
        {"a stroke below 3 and no brake with it", {keyW, keyS}, 100, 2.9f, 0, strokeSpeed},
        {"no stroke at 3, so the brake acts", {keyW, keyS}, 100, 3, -steering, 3},
        {"a stroke while falling, steering right", {keyW, keyD}, -120, -20, steering, strokeSpeed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        placeCraft(stageX, middleY, c.vx, c.vy);
        Orb& head = carriedOrb(0, stageX - chainSpacing, middleY);
        player.headOrb = 0;
        player.throwLatch = false;
        for (int key : c.keys) game.press(key);
        game.press(keySpace);
        game.settle();

        game.frames(1);
        EXPECT_EQ(player.ax, c.ax);
        EXPECT_FLOAT_EQ(player.vx, c.vx + c.ax * frameDelta);
        EXPECT_FLOAT_EQ(player.vy, c.vyFromKeys + gravity * frameDelta);
        ASSERT_TRUE(head.isThrown());
        EXPECT_FLOAT_EQ(head.vx, throwFactor * c.vx + c.ax);
        EXPECT_FLOAT_EQ(head.vy, throwFactor * c.vyFromKeys - orbGravity * frameDelta);

        for (int key : c.keys) game.release(key);
        game.release(keySpace);
        game.settle();
        game.clearStage();
    }
}

TEST_F(WorldStep, eachPressThrowsOneOrbAndAFreshlyCollectedOrbHeadsTheChainOnlyAStepLater) {
    player.vx = 200.0f;  // thrown orbs fly off ahead
    currentLevel.orbAt(0) = Orb(stageX + 10.0f, middleY);
    game.frames(1);
    const Orb& first = currentLevel.orbAt(0);
    ASSERT_TRUE(first.isCarried());
    EXPECT_EQ(player.headOrb, -1) << "collected after the chain was walked";

    // Space in the very next frame finds no head yet: nothing flies, but the press is used up.
    game.press(keySpace);
    game.frames(1);
    EXPECT_TRUE(first.isCarried());
    EXPECT_EQ(player.headOrb, 0);
    carriedOrb(1, player.x - 2 * chainSpacing, player.y);
    carriedOrb(2, player.x - 3 * chainSpacing, player.y);
    game.frames(5);
    EXPECT_TRUE(first.isCarried()) << "holding Space throws nothing more";

    game.release(keySpace);
    game.frames(1);
    game.press(keySpace);
    game.frames(5);
    EXPECT_TRUE(first.isThrown());
    EXPECT_TRUE(currentLevel.orbAt(1).isCarried()) << "one orb per press";
    EXPECT_TRUE(currentLevel.orbAt(2).isCarried());

    game.release(keySpace);
    game.frames(1);
    game.press(keySpace);
    game.frames(1);
    EXPECT_TRUE(currentLevel.orbAt(1).isThrown());
    EXPECT_TRUE(currentLevel.orbAt(2).isCarried());
}

TEST_F(WorldStep, hopperShotDropsTheWholeChainAndTheNextPressThrowsNothing) {
    carriedOrb(0, stageX - chainSpacing, middleY);
    carriedOrb(1, stageX - 2 * chainSpacing, middleY);
    game.frames(1);
    ASSERT_EQ(player.headOrb, 0);

    spawnProjectile(ProjectileKind::HopperShot, player.x, player.y, 0.0f, 0.0f);
    const float health = player.health;
    game.frames(1);
    const Projectile& shot = projectileAt(0);
    EXPECT_TRUE(shot.isBursting());
    EXPECT_FLOAT_EQ(player.health, health - shotDamage);
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        const Orb& orb = currentLevel.orbAt(i);
        EXPECT_TRUE(orb.isDropped());
        EXPECT_EQ(orb.vx, 0.0f);
        EXPECT_EQ(orb.vy, 0.0f);
        EXPECT_EQ(orb.bounces, 0);
    }

    // The recorded head is stale now: it names an orb that is no longer carried.
    game.press(keySpace);
    game.frames(1);
    EXPECT_TRUE(player.throwLatch);
    EXPECT_TRUE(currentLevel.orbAt(0).isDropped());
    EXPECT_TRUE(currentLevel.orbAt(1).isDropped());
}

TEST_F(WorldStep, theChainFollowsIndexOrderAndACollectedOrbLeadsFromTheNextStep) {
    carriedOrb(5, stageX - 30.0f, middleY + 20.0f);
    carriedOrb(2, stageX + 10.0f, middleY - 50.0f);
    carriedOrb(9, stageX - 100.0f, middleY);
    game.frames(1);
    EXPECT_EQ(player.headOrb, 2);
    const Orb& o2 = currentLevel.orbAt(2);
    const Orb& o5 = currentLevel.orbAt(5);
    const Orb& o9 = currentLevel.orbAt(9);
    EXPECT_NEAR(distance(o2.x, o2.y, player.x, player.y), chainSpacing, onePlace);
    EXPECT_NEAR(distance(o5.x, o5.y, o2.x, o2.y), chainSpacing, onePlace);
    EXPECT_NEAR(distance(o9.x, o9.y, o5.x, o5.y), chainSpacing, onePlace);

    // An orb with a lower index than the head, collected now, takes the lead only in the next step.
    currentLevel.orbAt(0) = Orb(player.x, player.y - 10.0f);
    game.frames(1);
    const Orb& o0 = currentLevel.orbAt(0);
    ASSERT_TRUE(o0.isCarried());
    EXPECT_EQ(player.headOrb, 2);
    EXPECT_NEAR(distance(o2.x, o2.y, player.x, player.y), chainSpacing, onePlace);

    game.frames(1);
    EXPECT_EQ(player.headOrb, 0);
    EXPECT_NEAR(distance(o0.x, o0.y, player.x, player.y), chainSpacing, onePlace);
    EXPECT_NEAR(distance(o2.x, o2.y, o0.x, o0.y), chainSpacing, onePlace);
    EXPECT_NEAR(distance(o5.x, o5.y, o2.x, o2.y), chainSpacing, onePlace);
}

TEST_F(WorldStep, twoThrownOrbsInOneVirusInOneStepAreBothUsedAndCountItOnce) {
    struct Case {
        const char* what;
        Virus virus;
        bool killable;
    };
    const float vx = stageX + 200.0f;
    const Case cases[] = {
        {"a Drifter is destroyed once, both orbs spent", Virus(VirusKind::Drifter, vx, middleY, quarterTurnUp), true},
        {"a Barrier sends both back", Virus(VirusKind::Barrier, vx, middleY), false},
    };
    const float orbVx[2] = {50.0f, -50.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game.clearStage();
        placeCraft(stageX, middleY, 0.0f, 0.0f);
        Virus& virus = placeVirus(3, c.virus);
        const int hitPoints = virus.hitPoints;
        currentLevel.virusesLeft = 4;
        for (int i = 0; i < 2; i++) {
            Orb& orb = currentLevel.orbAt(i);
            orb = Orb(vx + (i == 0 ? -10.0f : 10.0f), middleY);
            orb.fling(orbVx[i], 0.0f);
        }

        game.frames(1);
        EXPECT_EQ(virus.hitPoints, hitPoints - 2);
        for (int i = 0; i < 2; i++) {
            SCOPED_TRACE(i);
            const Orb& orb = currentLevel.orbAt(i);
            if (c.killable) {
                EXPECT_TRUE(orb.isSpent());
            } else {
                EXPECT_TRUE(orb.isThrown());
                EXPECT_EQ(orb.bounces, 1);
                EXPECT_NEAR(distance(orb.x, orb.y, virus.x, virus.y), barrierRebound, onePlace);
                EXPECT_FLOAT_EQ(orb.vx, orbVx[i] * orbBounce);
                EXPECT_FLOAT_EQ(orb.vy, -orbGravity * frameDelta * orbBounce);
            }
        }
        EXPECT_EQ(virus.isDying(), c.killable);
        EXPECT_EQ(currentLevel.virusesLeft, c.killable ? 3 : 4);
    }
}

TEST_F(WorldStep, touchingABarrierCostsHealthShovesItAwayAndHalvesAndTurnsTheCraft) {
    const float vx0 = 120.0f;
    const float vy0 = 30.0f;
    placeCraft(stageX, middleY, vx0, vy0);
    const Motion moved = craftStep(stageX, middleY, vx0, vy0, 0.0f);
    Virus& barrier = placeVirus(2, Virus(VirusKind::Barrier, moved.x + 30.0f, moved.y + 40.0f));
    const int left = currentLevel.virusesLeft;

    game.frames(1);
    EXPECT_FLOAT_EQ(player.health, 1.0f - contactDamage);
    EXPECT_FLOAT_EQ(player.x, moved.x);
    EXPECT_FLOAT_EQ(player.y, moved.y);
    EXPECT_FLOAT_EQ(player.vx, moved.vx * craftBounce);
    EXPECT_FLOAT_EQ(player.vy, moved.vy * craftBounce);
    EXPECT_NEAR(distance(barrier.x, barrier.y, player.x, player.y), barrierShove, onePlace);
    EXPECT_NEAR((barrier.y - player.y) / (barrier.x - player.x), 40.0f / 30.0f, onePlace) << "shoved straight away";
    EXPECT_EQ(barrier.vx, 0.0f);
    EXPECT_EQ(barrier.vy, 0.0f);
    EXPECT_EQ(currentLevel.virusesLeft, left) << "Barriers are not counted";
}

TEST_F(WorldStep, healthRunningOutEndsTheGameButNotTheStep) {
    struct Case {
        const char* what;
        float health;
        bool touch, shot;
        bool over;
    };
    const Case cases[] = {
        {"a touch down to exactly 0", 0.03f, true, false, true},
        {"a touch to below 0", 0.02f, true, false, true},
        {"a shot down to exactly 0", 0.05f, false, true, true},
        {"a touch ends it and the shot after it still lands", 0.02f, true, true, true},
        {"a touch that leaves a little", 0.04f, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game.clearStage();
        gameState = GameState::Playing;
        placeCraft(stageX, middleY, 0.0f, 0.0f);
        player.health = c.health;
        if (c.touch) placeVirus(0, Virus(VirusKind::Barrier, stageX + 30.0f, middleY));
        if (c.shot) spawnProjectile(ProjectileKind::StalkerShot, stageX, middleY, 0.0f, 0.0f);

        game.frames(1);
        float expected = c.health;
        if (c.touch) expected -= contactDamage;
        if (c.shot) expected -= shotDamage;
        EXPECT_FLOAT_EQ(player.health, expected);
        EXPECT_EQ(gameState, c.over ? GameState::GameOver : GameState::Playing);
        if (c.shot) {
            EXPECT_TRUE(projectileAt(0).isBursting());
        }
    }
}

TEST_F(WorldStep, wallsPutTheCraftBackWhicheverWayItMovesButLeaveAVirusMovingAway) {
    const float floor = currentLevel.floorAt(stageX);
    placeCraft(stageX, floor - 10.0f, 0.0f, 50.0f);
    const Motion moved = craftStep(stageX, floor - 10.0f, 0.0f, 50.0f, 0.0f);
    ASSERT_LT(moved.y, currentLevel.floorAt(moved.x));

    const float x = stageX + 250.0f;
    const float below = currentLevel.floorAt(x) - 20.0f;
    Virus& rising = placeVirus(0, Virus(VirusKind::Spinner, x, below, quarterTurnUp));
    Virus& sinking = placeVirus(1, Virus(VirusKind::Spinner, x + 100.0f, currentLevel.floorAt(x + 100.0f) - 20.0f,
                                         -quarterTurnUp));
    const float risingVy = rising.vy;
    const float sinkingVy = sinking.vy;

    game.frames(1);
    EXPECT_EQ(player.y, currentLevel.floorAt(player.x));
    EXPECT_FLOAT_EQ(player.vy, moved.vy * craftBounce) << "bounced although it was rising";

    EXPECT_EQ(rising.vy, risingVy);
    EXPECT_LT(rising.y, currentLevel.floorAt(rising.x)) << "a virus moving away from the wall is left alone";
    EXPECT_EQ(sinking.y, currentLevel.floorAt(sinking.x));
    EXPECT_FLOAT_EQ(sinking.vy, sinkingVy * craftBounce);
}

// Beyond 480 units either side of the camera an orb or a virus is turned back, but only while it
// still moves outward; an orb counts that as a bounce.
TEST_F(WorldStep, bodiesBeyondTheLeashTurnBackOnlyWhileMovingOutward) {
    struct Case {
        const char* what;
        bool orb;          // else a Drifter
        float fromCamera;  // where it stands before the step
        float vx;
        bool turned;
    };
    const float orbSpeed = 100.0f;
    const float drifterSpeed = 300.0f;
    const float beyond = leash + 10.0f;
    const float inside = leash - 10.0f;
    const Case cases[] = {
        {"an orb past the right end moving out", true, beyond, orbSpeed, true},
        {"an orb past the right end moving back", true, beyond, -orbSpeed, false},
        {"an orb past the left end moving out", true, -beyond, -orbSpeed, true},
        {"an orb past the left end moving back", true, -beyond, orbSpeed, false},
        {"an orb inside moving out", true, inside, orbSpeed, false},
        {"a virus past the right end moving out", false, beyond, drifterSpeed, true},
        {"a virus past the right end moving back", false, beyond, -drifterSpeed, false},
        {"a virus past the left end moving out", false, -beyond, -drifterSpeed, true},
        {"a virus past the left end moving back", false, -beyond, drifterSpeed, false},
        {"a virus inside moving out", false, inside, drifterSpeed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game.clearStage();
        currentLevel.cameraX = stageX;
        currentLevel.cameraY = middleY;
        placeCraft(stageX, middleY, 0.0f, 0.0f);
        const float x = stageX + c.fromCamera;
        const float vxAfter = c.turned ? c.vx * orbBounce : c.vx;
        if (c.orb) {
            Orb& orb = currentLevel.orbAt(0);
            orb = Orb(x, middleY);
            orb.fling(c.vx, 0.0f);
            game.frames(1);
            ASSERT_TRUE(orb.isThrown());
            EXPECT_FLOAT_EQ(orb.x, x + c.vx * frameDelta);
            EXPECT_FLOAT_EQ(orb.vx, vxAfter);
            EXPECT_EQ(orb.bounces, c.turned ? 1 : 0);
        } else {
            Virus& virus = placeVirus(0, Virus(VirusKind::Drifter, x, middleY, 0.0f));
            virus.vx = c.vx;
            game.frames(1);
            EXPECT_FLOAT_EQ(virus.x, x + c.vx * frameDelta);
            EXPECT_FLOAT_EQ(virus.vx, vxAfter);
        }
    }
}

// The craft may not leave the stretch between the level's ends: put back on the end it passed
// (whichever way it moves), its speed halved and turned.
TEST_F(WorldStep, theCraftIsHeldBetweenTheLevelsEndsAndBouncesOffThemAtHalfSpeed) {
    const float minX = currentLevel.playerMinX();
    const float maxX = currentLevel.playerMaxX();
    struct Case {
        const char* what;
        float x, vx;
        bool held;
        float end;
    };
    const Case cases[] = {
        {"past the left end", minX + 2.0f, -300.0f, true, minX},
        {"past the right end", maxX - 2.0f, 300.0f, true, maxX},
        {"short of the left end", minX + 10.0f, -300.0f, false, 0},
        {"short of the right end", maxX - 10.0f, 300.0f, false, 0},
        {"beyond the left end while moving back in", minX - 20.0f, 60.0f, true, minX},
        {"beyond the right end while moving back in", maxX + 20.0f, -60.0f, true, maxX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float y = (currentLevel.floorAt(c.x) + currentLevel.ceilingAt(c.x)) / 2;
        currentLevel.cameraX = c.x;  // the camera stays put: the craft is in its dead zone
        currentLevel.cameraY = y;
        placeCraft(c.x, y, c.vx, 0.0f);
        const Motion moved = craftStep(c.x, y, c.vx, 0.0f, 0.0f);
        game.frames(1);
        const float vx = c.held ? moved.vx * craftBounce : moved.vx;
        EXPECT_FLOAT_EQ(player.x, c.held ? c.end : moved.x);
        EXPECT_FLOAT_EQ(player.vx, vx);
        EXPECT_FLOAT_EQ(player.tilt, vx / speedLimit * tiltAtLimit) << "tilt follows the bounced speed";
    }
}

// The speed limit acts before the craft moves, so it never covers more than 360 units a second;
// tilt is the speed as a share of that limit, times 180 degrees per second.
TEST_F(WorldStep, theCraftsSpeedIsCappedAt360AndItsTiltFollowsTheSpeed) {
    struct Case {
        const char* what;
        int key;
        float vx;
        bool capped;
    };
    const Case cases[] = {
        {"steering right over the limit", keyD, 358.0f, true},
        {"steering left over the limit", keyA, -358.0f, true},
        {"gliding faster than the limit", noKey, 400.0f, true},
        {"gliding faster than the limit to the left", noKey, -500.0f, true},
        {"steering right below the limit", keyD, 300.0f, false},
        {"gliding at half the limit", noKey, 180.0f, false},
        {"gliding left at a quarter of it", noKey, -90.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        placeCraft(stageX, middleY, c.vx, 0.0f);
        currentLevel.cameraX = stageX;
        if (c.key != noKey) game.press(c.key);
        game.settle();
        game.frames(1);
        const float ax = c.key == keyD ? steering : c.key == keyA ? -steering : 0.0f;
        const float vx = c.capped ? std::copysign(speedLimit, c.vx) : c.vx + ax * frameDelta;
        EXPECT_FLOAT_EQ(player.vx, vx);
        EXPECT_FLOAT_EQ(player.x, stageX + vx * frameDelta) << "moved by the capped speed";
        EXPECT_FLOAT_EQ(player.tilt, vx / speedLimit * tiltAtLimit);
        if (c.key != noKey) game.release(c.key);
        game.settle();
    }
}

// Every contact with the floor or the ceiling counts a bounce and puts the orb back on that wall,
// whichever way it was moving.
TEST_F(WorldStep, anOrbMeetingAWallCountsABounceAndIsPutBackOnIt) {
    struct Case {
        const char* what;
        OrbState state;
        bool ceiling;
        float fromWall;  // above the floor or below the ceiling; negative is beyond it
        float vy;
    };
    const Case cases[] = {
        {"a thrown orb falling onto the floor", OrbState::Thrown, false, 1.0f, -120.0f},
        {"a thrown orb rising into the ceiling", OrbState::Thrown, true, 1.0f, 200.0f},
        {"a dropped orb falling onto the floor", OrbState::Dropped, false, 1.0f, -120.0f},
        {"a thrown orb below the floor though rising", OrbState::Thrown, false, -10.0f, 60.0f},
    };
    const float x = stageX + 200.0f;  // out of the craft's reach
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game.clearStage();
        placeCraft(stageX, middleY, 0.0f, 0.0f);
        const float wall = c.ceiling ? currentLevel.ceilingAt(x) : currentLevel.floorAt(x);
        Orb& orb = currentLevel.orbAt(0);
        orb = Orb(x, c.ceiling ? wall - c.fromWall : wall + c.fromWall);
        orb.fling(0.0f, c.vy);
        if (c.state == OrbState::Dropped) {
            orb.drop();
            orb.vy = c.vy;
        }
        game.frames(1);
        EXPECT_EQ(orb.state, c.state);
        EXPECT_EQ(orb.bounces, 1);
        EXPECT_EQ(orb.y, wall);
        EXPECT_FLOAT_EQ(orb.vy, (c.vy - orbGravity * frameDelta) * orbBounce);
    }
}

// Craft and orb fall side by side, one on top of the other, all the way to the floor: the orb is
// collected only in the step of its first bounce.
TEST_F(WorldStep, anOrbInFlightCannotBeCaughtBeforeItsFirstBounceHoweverCloseTheCraftIs) {
    const OrbState states[] = {OrbState::Thrown, OrbState::Dropped};
    const float height = currentLevel.floorAt(stageX) + 30.0f;
    const int longestFall = 120;
    for (OrbState state : states) {
        SCOPED_TRACE(state == OrbState::Thrown ? "thrown" : "dropped");
        game.clearStage();
        placeCraft(stageX, height, 0.0f, 0.0f);
        Orb& orb = currentLevel.orbAt(0);
        orb = Orb(stageX, height);
        orb.fling(0.0f, 0.0f);
        if (state == OrbState::Dropped) orb.drop();

        int frames = 0;
        do {
            game.frames(1);
            frames++;
            if (orb.bounces > 0) break;
            ASSERT_EQ(orb.state, state) << "collected in flight, frame " << frames;
            ASSERT_LT(distance(orb.x, orb.y, player.x, player.y), pickupDistance);
        } while (frames < longestFall);
        EXPECT_GT(frames, 10) << "it flew in reach for a while";
        EXPECT_EQ(orb.bounces, 1);
        EXPECT_TRUE(orb.isCarried()) << "collected in the step of its first bounce";
    }
}

// Only thrown orbs strike: a dropped or a loose orb lies inside a virus without harming it, and
// is neither used up nor sent back by a Barrier.
TEST_F(WorldStep, droppedAndLooseOrbsPassThroughVirusesUnharmedAndUnspent) {
    struct Case {
        const char* what;
        Virus virus;
    };
    const float x = stageX + 200.0f;
    const Case cases[] = {
        {"a Drifter", Virus(VirusKind::Drifter, x, middleY, quarterTurnUp)},
        {"a Barrier", Virus(VirusKind::Barrier, x, middleY)},
    };
    const float offset = 10.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game.clearStage();
        placeCraft(stageX, middleY, 0.0f, 0.0f);
        currentLevel.virusesLeft = 4;
        Virus& virus = placeVirus(3, c.virus);
        const int hitPoints = virus.hitPoints;
        Orb& dropped = currentLevel.orbAt(0);
        dropped = Orb(x + offset, middleY);
        dropped.drop();
        Orb& loose = currentLevel.orbAt(1);
        loose = Orb(x - offset, middleY);

        game.frames(1);
        ASSERT_TRUE(virus.contains(dropped.x, dropped.y)) << "the orb must lie inside the virus";
        ASSERT_TRUE(virus.contains(loose.x, loose.y));
        EXPECT_EQ(virus.hitPoints, hitPoints);
        EXPECT_TRUE(virus.isActive());
        EXPECT_EQ(currentLevel.virusesLeft, 4);
        EXPECT_TRUE(dropped.isDropped());
        EXPECT_EQ(dropped.bounces, 0);
        EXPECT_EQ(dropped.x, x + offset) << "not sent back";
        EXPECT_FLOAT_EQ(dropped.y, middleY - orbGravity * frameDelta * frameDelta) << "it just falls";
        EXPECT_TRUE(loose.isLoose());
        EXPECT_EQ(loose.x, x - offset);
        EXPECT_EQ(loose.y, middleY);
    }
}

// A dying virus still drifts and spins, but walls, the leash, thrown orbs and the craft no longer
// touch it, nor it them.
TEST_F(WorldStep, aDyingVirusKeepsMovingButWallsLeashOrbsAndTheCraftLeaveItAlone) {
    struct Case {
        const char* what;
        float x, y, angle;
        bool orbInside, onCraft;
    };
    const float floorAhead = currentLevel.floorAt(stageX + 250.0f);
    const Case cases[] = {
        {"below the floor, sinking", stageX + 250.0f, floorAhead - 20.0f, -quarterTurnUp, false, false},
        {"past the leash, moving out", stageX + leash + 10.0f, middleY, 0.0f, false, false},
        {"around a thrown orb", stageX + 150.0f, middleY + 60.0f, 0.0f, true, false},
        {"on the craft", stageX, middleY, quarterTurnUp, false, true},
    };
    const float vx0 = 0.0f;
    const float vy0 = 0.0f;
    placeCraft(stageX, middleY, vx0, vy0);
    const Motion moved = craftStep(stageX, middleY, vx0, vy0, 0.0f);
    currentLevel.virusesLeft = 4;
    const int caseCount = int(std::size(cases));
    struct Velocity {
        float vx, vy;
    };
    Velocity before[std::size(cases)];
    for (int i = 0; i < caseCount; i++) {
        Virus& virus = placeVirus(i, Virus(VirusKind::Drifter, cases[i].x, cases[i].y, cases[i].angle));
        virus.die();
        before[i] = {virus.vx, virus.vy};
        if (cases[i].orbInside) {
            Orb& orb = currentLevel.orbAt(0);
            orb = Orb(cases[i].x, cases[i].y);
            orb.fling(0.0f, 0.0f);
        }
    }

    game.frames(1);
    for (int i = 0; i < caseCount; i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const Virus& virus = currentLevel.virusAt(i);
        ASSERT_TRUE(virus.isDying());
        EXPECT_EQ(virus.hitPoints, 1);
        EXPECT_EQ(virus.vx, before[i].vx) << "neither turned back nor bounced";
        EXPECT_EQ(virus.vy, before[i].vy);
        EXPECT_FLOAT_EQ(virus.x, c.x + virus.vx * frameDelta) << "it keeps drifting";
        EXPECT_FLOAT_EQ(virus.y, c.y + virus.vy * frameDelta);
        EXPECT_FLOAT_EQ(virus.rotation, -virus.spinRate * frameDelta) << "it keeps spinning";
        if (c.onCraft) {
            ASSERT_TRUE(virus.contains(player.x, player.y)) << "the craft must lie inside the virus";
        }
        if (c.orbInside) {
            const Orb& orb = currentLevel.orbAt(0);
            ASSERT_TRUE(virus.contains(orb.x, orb.y)) << "the orb must lie inside the virus";
            EXPECT_TRUE(orb.isThrown()) << "not used up";
            EXPECT_EQ(orb.bounces, 0);
        }
    }
    EXPECT_LT(currentLevel.virusAt(0).y, currentLevel.floorAt(currentLevel.virusAt(0).x)) << "left below the floor";
    EXPECT_EQ(currentLevel.virusesLeft, 4);
    EXPECT_EQ(player.health, 1.0f) << "a dying virus does no harm";
    EXPECT_FLOAT_EQ(player.x, moved.x);
    EXPECT_FLOAT_EQ(player.y, moved.y);
    EXPECT_FLOAT_EQ(player.vx, moved.vx) << "the craft is not bounced off it";
    EXPECT_FLOAT_EQ(player.vy, moved.vy);
}

// The overlay frames step on once the frame times add up to another 0.6 s; the timer of a virus
// runs once it is awake, while a dormant one's stands still.
TEST_F(WorldStep, theAnimationStepsEverySixTenthsOfASecondAndDormantTimersStandStill) {
    Virus& awake = placeVirus(0, Virus(VirusKind::Barrier, stageX + 300.0f, middleY));
    Virus& asleep = currentLevel.virusAt(1);
    asleep = Virus(VirusKind::Barrier, stageX + 3000.0f, middleY);  // far out of view: it stays asleep
    animFrame = 0;
    animTimer = animationStep;
    const float drift = 1e-4f;  // what the sums of many float steps may drift apart by
    const int passes = 300;
    double elapsed = 0;
    for (int pass = 0; pass < passes; pass++) {
        const int before = animFrame;
        game.frames(1);
        elapsed += frameDelta;
        if (animFrame == before) continue;
        ASSERT_EQ(animFrame, before + 1) << "pass " << pass;
        // The k-th step comes in the pass that brings the frame time to k x 0.6 s.
        EXPECT_GE(elapsed, animFrame * animationStep - drift) << "step " << animFrame;
        EXPECT_LT(elapsed, animFrame * animationStep + frameDelta + drift) << "step " << animFrame;
    }
    EXPECT_EQ(animFrame, int(elapsed / animationStep));
    EXPECT_NEAR(awake.timer, elapsed, passes * drift);
    EXPECT_TRUE(asleep.isDormant());
    EXPECT_EQ(asleep.timer, 0.0f);
}

// One pass steps the overlay frames on once at most, even when its frameDelta spans more than a
// whole step and what was left of the current one.
TEST_F(WorldStep, theAnimationStepsOnceAPassEvenAfterALongFrame) {
    // Frame times the clock caps lower (0.25 s a step), but they make the next frameDelta 0.8 s.
    const float stalled = 1.0f;
    std::fill(std::begin(frameTimes), std::end(frameTimes), stalled);
    animFrame = 0;
    animTimer = 0.1f;
    game.frames(1);
    ASSERT_GT(frameDelta, 0.1f + animationStep) << "the pass must span more than the step and the rest";
    EXPECT_EQ(animFrame, 1);

    // The steps it owes come one pass at a time.
    for (int pass = 0; pass < 10; pass++) {
        const int before = animFrame;
        game.frames(1);
        EXPECT_LE(animFrame - before, 1) << "pass " << pass;
        EXPECT_GE(animFrame - before, 0) << "pass " << pass;
    }
}

}  // namespace
