// projectile_test.cpp -- the shot pool: slot reuse, lifetimes, headings, hits and bursts

#include <gtest/gtest.h>

#include <cmath>

#include "game/projectile.h"

namespace {

// Checks the fixed pool of shots and the life of one shot, from flying through bursting to free.
// Pool tests go through spawnProjectile and look at the slots with projectileAt; the others launch
// a lone Projectile and step it by hand. A flying shot is freed once its age passes its kind's
// lifetime, and a burst one after a quarter of a second. The pool is shared by the whole program,
// so the fixture resets it around each test.
constexpr double truePi = 3.14159265358979323846;
constexpr double shortPi = 3.14159;  // the pi the game's headings use

class ProjectilePool : public ::testing::Test {
protected:
    // A half is exact in binary, so repeated steps add up to exactly 1.5, 2.5 and 4 seconds and
    // ages can be compared with EXPECT_EQ.
    float dt = 0.5f;  // every step's length unless a test sets its own
    void SetUp() override { resetProjectiles(); }
    void TearDown() override { resetProjectiles(); }

    static int liveShots() {
        int live = 0;
        // A bursting shot still holds its slot and counts as live.
        for (int i = 0; i < projectileSlots; ++i) live += projectileAt(i).isFree() ? 0 : 1;
        return live;
    }
};

TEST_F(ProjectilePool, resetLeavesFortyFreeSlotsAtTheOrigin) {
    spawnProjectile(ProjectileKind::HopperShot, 5.0f, 6.0f, 1.0f, 1.0f);
    // The step moves and ages the shot, so the reset has a used slot to clean.
    projectileAt(0).step(dt);
    resetProjectiles();
    ASSERT_EQ(projectileSlots, 40);
    for (int i = 0; i < projectileSlots; ++i) {
        const Projectile& slot = projectileAt(i);
        EXPECT_TRUE(slot.isFree()) << "slot " << i;
        EXPECT_EQ(slot.x, 0.0f);
        EXPECT_EQ(slot.y, 0.0f);
        // projectileAt must hand out the pool's own element, since the tests change shots through
        // it.
        EXPECT_EQ(&slot, &projectiles[i]);
    }
}

TEST_F(ProjectilePool, spawnFillsTheLowestFreeSlotAndStoresTheShot) {
    spawnProjectile(ProjectileKind::SpinnerShot, 10.0f, 20.0f, 30.0f, -40.0f);
    const Projectile& shot = projectileAt(0);
    EXPECT_TRUE(shot.isFlying());
    EXPECT_EQ(shot.kind, ProjectileKind::SpinnerShot);
    EXPECT_EQ(shot.x, 10.0f);
    EXPECT_EQ(shot.y, 20.0f);
    EXPECT_EQ(shot.vx, 30.0f);
    EXPECT_EQ(shot.vy, -40.0f);
    EXPECT_EQ(shot.age, 0.0f);
    EXPECT_EQ(liveShots(), 1);
}

TEST_F(ProjectilePool, fortyFirstShotIsDroppedAndAFreedSlotIsReusedWhateverItsIndex) {
    // Each shot's x is its slot number, which makes any overwritten slot show up below.
    for (int i = 0; i < projectileSlots; ++i) spawnProjectile(ProjectileKind::StalkerShot, float(i), 0.0f, 1.0f, 0.0f);
    spawnProjectile(ProjectileKind::HopperShot, 999.0f, 0.0f, 1.0f, 0.0f);
    for (int i = 0; i < projectileSlots; ++i) {
        EXPECT_EQ(projectileAt(i).x, float(i)) << "a full pool overwrote slot " << i;
        EXPECT_EQ(projectileAt(i).kind, ProjectileKind::StalkerShot);
    }

    // A middle slot, the last and the first. Just one slot is free each time, so the new shot can
    // only go there, and x = 517, 539 or 500 proves that it did.
    for (int freed : {17, 39, 0}) {
        projectileAt(freed).burst();
        projectileAt(freed).step(dt);  // half a second: past the burst
        ASSERT_TRUE(projectileAt(freed).isFree());
        spawnProjectile(ProjectileKind::HopperShot, 500.0f + float(freed), 0.0f, 1.0f, 0.0f);
        EXPECT_TRUE(projectileAt(freed).isFlying()) << "slot " << freed << " not reused";
        EXPECT_EQ(projectileAt(freed).x, 500.0f + float(freed));
        EXPECT_EQ(projectileAt(freed).kind, ProjectileKind::HopperShot);
        EXPECT_EQ(liveShots(), projectileSlots);
    }
}

TEST_F(ProjectilePool, shotLivesThroughTheFrameAtItsExactLifetimeAndIsFreedOnTheNext) {
    struct Case { ProjectileKind kind; int framesToLifetime; };  // at half a second a frame
    const Case cases[] = {
        {ProjectileKind::StalkerShot, 5},   // 2.5 s
        {ProjectileKind::SpinnerShot, 3},   // 1.5 s
        {ProjectileKind::HopperShot, 8},    // 4 s
    };
    for (const Case& c : cases) {
        Projectile shot;
        shot.launch(c.kind, 0.0f, 0.0f, 10.0f, -4.0f);
        for (int frame = 0; frame < c.framesToLifetime; ++frame) shot.step(dt);
        // The limit is strict: five steps bring a StalkerShot to exactly 2.5 s and it still flies,
        // while the sixth makes it 3 s and frees it.
        EXPECT_TRUE(shot.isFlying()) << "kind " << int(c.kind) << " freed at exactly its lifetime";
        EXPECT_EQ(shot.age, shot.lifetime());
        // The shot also moves in the frame that reaches its lifetime: 10 * 0.5 * 5 = 25 for a
        // StalkerShot.
        EXPECT_EQ(shot.x, 10.0f * 0.5f * float(c.framesToLifetime));
        shot.step(dt);
        EXPECT_TRUE(shot.isFree()) << "kind " << int(c.kind) << " outlived its lifetime";
    }
}

TEST_F(ProjectilePool, burstingShotDriftsOnGrowsAndFadesThenFrees) {
    Projectile shot;
    shot.launch(ProjectileKind::StalkerShot, 100.0f, 50.0f, 8.0f, -16.0f);
    // Two steps of an eighth make exactly the quarter second a burst lasts, so its last frame can
    // be tested.
    dt = 0.125f;
    shot.step(dt);
    // The burst has its own clock: the age of 0.125 reached in flight must not count towards the
    // quarter second.
    shot.burst();
    EXPECT_TRUE(shot.isBursting());
    EXPECT_EQ(shot.burstScale(), 1.0f);
    EXPECT_EQ(shot.burstAlpha(), 1.0f);
    EXPECT_EQ(shot.x, 101.0f) << "burst moved the shot";

    shot.step(dt);
    shot.step(dt);  // age exactly 0.25: the last frame of the burst
    EXPECT_TRUE(shot.isBursting());
    // The velocity outlives the burst: two steps add 1 each to x = 101 and take 2 each from y =
    // 48.
    EXPECT_EQ(shot.x, 103.0f);
    EXPECT_EQ(shot.y, 44.0f);
    EXPECT_EQ(shot.burstScale(), 3.0f);
    EXPECT_EQ(shot.burstAlpha(), 0.0f);

    shot.step(dt);
    EXPECT_TRUE(shot.isFree());
}

TEST_F(ProjectilePool, burstCannotOutliveQuarterSecondEvenForALongLivedKind) {
    Projectile shot;
    shot.launch(ProjectileKind::HopperShot, 0.0f, 0.0f, 1.0f, 0.0f);
    shot.burst();
    // Longer than a burst but far below the 4 s of a HopperShot, so only the burst's own limit can
    // free it.
    dt = 0.3f;
    shot.step(dt);
    EXPECT_TRUE(shot.isFree());
}

// The heading takes pi as 3.14159: the arc tangent's part is scaled by pi / 3.14159, and a
// leftward shot adds exactly 180 on top.
TEST_F(ProjectilePool, headingCoversAllQuadrantsStraightUpAndDownWithTheShortPi) {
    // The arc tangent alone covers -90 to 90 degrees, so a leftward shot needs the extra half
    // turn: (-300, 300) gives -45 + 180 = 135.
    struct Case { float vx, vy; double arcTangentDegrees; bool leftward; };
    const Case cases[] = {
        {475.0f, 0.0f, 0.0, false},     {300.0f, 300.0f, 45.0, false},   {-300.0f, 300.0f, -45.0, true},
        {-375.0f, 0.0f, 0.0, true},     {-300.0f, -300.0f, 45.0, true},  {300.0f, -300.0f, -45.0, false},
        {0.0f, 375.0f, 90.0, false},    {0.0f, -375.0f, -90.0, false},
        // an aimed shot straight up or down gets vx = -375 * 0, a negative zero
        {-0.0f, 375.0f, 90.0, false},   {-0.0f, -375.0f, -90.0, false},
    };
    for (const Case& c : cases) {
        spawnProjectile(ProjectileKind::StalkerShot, 0.0f, 0.0f, c.vx, c.vy);
        // The short pi makes 90 degrees come out as about 90.000076. That excess is larger than
        // the tolerance of 3e-5, so a heading worked out with the full pi would fail.
        const double expected = c.arcTangentDegrees * truePi / shortPi + (c.leftward ? 180.0 : 0.0);
        // A vx of -0 must not count as leftward, nor may its sign flip the result: 375 / -0 is
        // minus infinity, whose arc tangent would point the shot down.
        EXPECT_NEAR(projectileAt(0).heading, expected, 3e-5)
            << "velocity (" << c.vx << ", " << c.vy << ")" << (c.vx == 0.0f && std::signbit(c.vx) ? " with vx = -0" : "");
        // The next shot must land in slot 0 again, where the check looks.
        resetProjectiles();
    }
}

TEST_F(ProjectilePool, shotWithNoVelocityPointsRightInsteadOfNaN) {
    // 0 / 0 is NaN whichever sign the zero has, so both are tried.
    for (float vx : {0.0f, -0.0f}) {
        spawnProjectile(ProjectileKind::SpinnerShot, 1.0f, 2.0f, vx, 0.0f);
        EXPECT_EQ(projectileAt(0).heading, 0.0f);
        resetProjectiles();
    }
}

TEST_F(ProjectilePool, hitNeedsThePointStrictlyInsideTheKindsRadius) {
    struct Case { ProjectileKind kind; float radius; };
    const Case cases[] = {
        {ProjectileKind::StalkerShot, 35.0f},
        {ProjectileKind::SpinnerShot, 40.0f},
        {ProjectileKind::HopperShot, 50.0f},
    };
    for (const Case& c : cases) {
        Projectile shot;
        // With the shot at the origin, the tested coordinate is the distance itself, and nextafter
        // gives the largest float still inside the radius.
        shot.launch(c.kind, 0.0f, 0.0f, 1.0f, 0.0f);
        EXPECT_FALSE(shot.hits(c.radius, 0.0f)) << "kind " << int(c.kind) << " hit at its radius";
        EXPECT_FALSE(shot.hits(0.0f, -c.radius));
        EXPECT_TRUE(shot.hits(std::nextafter(c.radius, 0.0f), 0.0f))
            << "kind " << int(c.kind) << " missed just inside its radius";
        EXPECT_TRUE(shot.hits(0.0f, -std::nextafter(c.radius, 0.0f)));
    }
}

}  // namespace
