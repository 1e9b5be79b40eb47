// orb_test.cpp -- orb pickup, the rigid chain, Barrier rebounds and the falling flight

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/orb.h"

namespace {

// Takes a single orb through its states (loose, carried, thrown, dropped, spent) and checks
// position, velocity and bounce count after each change. Tests call pickUp, fling, drop,
// countBounce or reboundFrom directly, then let update apply one step with a leader's position and
// a length in seconds. Bounces are counted by hand, since no floor or walls exist here. The
// expected numbers rest on gravity taking 160 from vy per second before the orb moves.
class Orbs : public ::testing::Test {
protected:
    // A quarter is exact in binary, so 160 * 0.25 = 40 carries no rounding and many checks below
    // can use EXPECT_EQ. Another step length may need tolerances.
    float dt = 0.25f;  // every step's length unless a test sets its own

    static float distance(const Orb& orb, float px, float py) {
        const float dx = orb.x - px;
        const float dy = orb.y - py;
        return std::sqrt(dx * dx + dy * dy);
    }
};

TEST_F(Orbs, newOrbLiesLooseAndAnEmptySlotIsSpent) {
    const Orb orb(12.0f, -3.0f);
    EXPECT_TRUE(orb.isLoose());
    EXPECT_EQ(orb.x, 12.0f);
    EXPECT_EQ(orb.y, -3.0f);
    EXPECT_EQ(orb.vx, 0.0f);
    EXPECT_EQ(orb.vy, 0.0f);
    EXPECT_EQ(orb.bounces, 0);
    EXPECT_TRUE(Orb().isSpent());
}

TEST_F(Orbs, pickupRangeIsStrictlyBelowTwentyFive) {
    struct Case { float px, py; bool inRange; };
    // The limit is approached from both sides: 15 * 15 + 20 * 20 = 625 = 25 * 25 lands on it
    // without rounding, while nextafter gives the largest float below 25, which must already count
    // as in range.
    const Case cases[] = {
        {25.0f, 0.0f, false},
        {15.0f, 20.0f, false},   // exactly 25 on a slant
        {-15.0f, -20.0f, false},
        {std::nextafter(25.0f, 0.0f), 0.0f, true},
        {0.0f, 24.99f, true},
        {0.0f, 0.0f, true},
    };
    const Orb orb(0.0f, 0.0f);
    for (const Case& c : cases)
        EXPECT_EQ(orb.inPickupRange(c.px, c.py), c.inRange) << "craft at (" << c.px << ", " << c.py << ")";
}

TEST_F(Orbs, pickUpPutsTheOrbLeftOfTheCraftAndKeepsItsFlightValues) {
    Orb orb(5.0f, 5.0f);
    // The velocity and the bounce must be set before the pickup; with zeros there, a pickUp that
    // cleared them would pass unnoticed.
    orb.fling(7.0f, -9.0f);
    orb.countBounce();
    orb.pickUp(100.0f, 50.0f);
    EXPECT_TRUE(orb.isCarried());
    EXPECT_EQ(orb.x, 60.0f);
    EXPECT_EQ(orb.y, 50.0f);
    EXPECT_EQ(orb.vx, 7.0f);
    EXPECT_EQ(orb.vy, -9.0f);
    EXPECT_EQ(orb.bounces, 1);
}

TEST_F(Orbs, carriedOrbEndsExactlyFortyFromItsLeaderWhetherNearerOrFarther) {
    const float lx = 100.0f;
    const float ly = 50.0f;
    struct Case { float x, y; };
    const Case cases[] = {
        {90.0f, 50.0f},   // nearer, straight left
        {0.0f, 50.0f},    // farther
        {130.0f, 90.0f},  // 50 away on a slant
        {97.0f, 46.0f},   // 5 away on a slant
        {100.0f, 50.0f + 39.999f},
    };
    for (const Case& c : cases) {
        Orb orb(0.0f, 0.0f);
        orb.pickUp(0.0f, 0.0f);
        // pickUp is needed to make the orb carried, but it also places it 40 left of the craft.
        // The position is therefore overwritten afterwards, or each case would start at the right
        // distance.
        orb.x = c.x;
        orb.y = c.y;
        const float before = distance(orb, lx, ly);
        // The direction is taken before update moves the orb. From (130, 90) the offset (30, 40)
        // has length 50 and direction (0.6, 0.8), so the orb must end at (124, 82).
        const float ux = (c.x - lx) / before;
        const float uy = (c.y - ly) / before;
        orb.update(lx, ly, dt);
        // Floats near 100 lie about 7.6e-6 apart, so 2e-5 leaves room for only a few roundings.
        EXPECT_NEAR(distance(orb, lx, ly), 40.0f, 2e-5f) << "from (" << c.x << ", " << c.y << ")";
        EXPECT_NEAR(orb.x, lx + 40.0f * ux, 2e-5f) << "left the line through the leader";
        EXPECT_NEAR(orb.y, ly + 40.0f * uy, 2e-5f);
        EXPECT_TRUE(orb.isCarried());
    }
}

TEST_F(Orbs, reboundPutsTheOrbSeventyOneFromTheBarrierOnItsOwnSide) {
    for (float reach : {10.0f, 200.0f}) {
        // 0.8 and 0.6 form a unit vector, so reach is the starting distance itself: 10 is inside
        // the 71 and 200 outside. Both must end at (-243.2, 62.6), pushed out or pulled in along
        // the same line.
        Orb orb(-300.0f + 0.8f * reach, 20.0f + 0.6f * reach);
        orb.fling(50.0f, 0.0f);
        orb.reboundFrom(-300.0f, 20.0f);
        EXPECT_NEAR(orb.x, -300.0f + 0.8f * 71.0f, 1e-4f) << "from " << reach;
        EXPECT_NEAR(orb.y, 20.0f + 0.6f * 71.0f, 1e-4f);
        EXPECT_TRUE(orb.isThrown());
        EXPECT_EQ(orb.vx, 50.0f);
    }
}

TEST_F(Orbs, flingStartsAFreshFlightFromWhereTheOrbIs) {
    Orb orb(0.0f, 0.0f);
    // This leaves the orb at (3, 4), the place the fling must start from.
    orb.pickUp(43.0f, 4.0f);
    for (int b = 0; b < 5; ++b) orb.countBounce();
    orb.fling(100.0f, -20.0f);
    EXPECT_TRUE(orb.isThrown());
    EXPECT_EQ(orb.bounces, 0);
    EXPECT_EQ(orb.vx, 100.0f);
    EXPECT_EQ(orb.vy, -20.0f);
    EXPECT_EQ(orb.x, 3.0f);
    EXPECT_EQ(orb.y, 4.0f);
}

TEST_F(Orbs, dropClearsVelocityAndBounceCount) {
    Orb orb(0.0f, 0.0f);
    orb.fling(80.0f, 60.0f);
    for (int b = 0; b < 4; ++b) orb.countBounce();
    // Picking up keeps the velocity and the four bounces of the throw, so drop has something to
    // clear.
    orb.pickUp(140.0f, 100.0f);
    orb.drop();
    EXPECT_TRUE(orb.isDropped());
    EXPECT_EQ(orb.bounces, 0);
    EXPECT_EQ(orb.vx, 0.0f);
    EXPECT_EQ(orb.vy, 0.0f);
    EXPECT_EQ(orb.x, 100.0f);
    // A dropped orb with more than one bounce rests at the top of its arc, and vy 0 counts as the
    // top. Four bounces left over would stop it here; with none it falls and vy becomes 0 - 40.
    orb.update(0.0f, 0.0f, dt);
    EXPECT_TRUE(orb.isDropped()) << "the old bounces let a dropped orb rest at once";
    EXPECT_EQ(orb.vy, -40.0f);
}

TEST_F(Orbs, flightFallsAndMovesWithTheVelocityAfterGravity) {
    Orb orb(0.0f, 100.0f);
    orb.fling(20.0f, 0.0f);
    dt = 0.5f;
    // Gravity first makes vy -80, then the move takes 80 * 0.5 = 40 off y. Moving first would
    // leave y at 100.
    orb.update(0.0f, 0.0f, dt);
    EXPECT_EQ(orb.vy, -80.0f);
    EXPECT_EQ(orb.x, 10.0f);
    EXPECT_EQ(orb.y, 60.0f) << "moved with the velocity held before gravity";
}

TEST_F(Orbs, flyingOrbRestsAtTheTopOfAnArcOnlyAfterEnoughBounces) {
    struct Case { bool thrown; int bounces; bool rests; };
    const Case cases[] = {
        {true, 2, false}, {true, 3, true},    // thrown: more than 2
        {false, 1, false}, {false, 2, true},  // dropped: more than 1
    };
    for (const Case& c : cases) {
        Orb orb(0.0f, 100.0f);
        if (c.thrown) {
            orb.fling(0.0f, 20.0f);  // tops out in this frame
        } else {
            orb.drop();              // at vy 0: already at the top
        }
        // Bounces are counted after fling or drop because both set the count back to zero.
        for (int b = 0; b < c.bounces; ++b) orb.countBounce();
        orb.update(0.0f, 0.0f, dt);
        SCOPED_TRACE(std::string(c.thrown ? "thrown" : "dropped") + " after " + std::to_string(c.bounces));
        EXPECT_EQ(orb.isLoose(), c.rests);
        // An orb that rests keeps its height. Otherwise it moves with the new vy: the thrown one
        // goes from 20 to -20 and ends at 95, the dropped one from 0 to -40 and ends at 90.
        EXPECT_EQ(orb.y, c.rests ? 100.0f : 100.0f + orb.vy * 0.25f);
        if (c.rests) {
            EXPECT_EQ(orb.vx, 0.0f);
            EXPECT_EQ(orb.vy, 0.0f);
        }
    }
}

TEST_F(Orbs, orbThatBouncesEnoughWhileFallingRestsAtItsNextApexNotBefore) {
    Orb orb(0.0f, 200.0f);
    orb.fling(20.0f, -50.0f);
    for (int b = 0; b < 3; ++b) orb.countBounce();  // the third while still falling
    orb.update(0.0f, 0.0f, dt);
    EXPECT_TRUE(orb.isThrown()) << "rested while falling";
    EXPECT_EQ(orb.vy, -90.0f);
    EXPECT_EQ(orb.y, 177.5f);

    // Setting vy by hand stands in for the floor's rebound. The next step makes it 63 - 40 = 23,
    // still rising, so y gains 5.75 despite the three bounces.
    orb.vy = 63.0f;  // off the floor
    orb.update(0.0f, 0.0f, dt);
    EXPECT_TRUE(orb.isThrown()) << "rested while rising";
    EXPECT_EQ(orb.y, 183.25f);
    EXPECT_EQ(orb.x, 10.0f);

    orb.update(0.0f, 0.0f, dt);  // passes the top: 23 -> -17
    EXPECT_TRUE(orb.isLoose());
    EXPECT_EQ(orb.y, 183.25f) << "moved in the frame it came to rest";
    EXPECT_EQ(orb.x, 10.0f);

    for (int f = 0; f < 5; ++f) orb.update(0.0f, 0.0f, dt);
    EXPECT_EQ(orb.y, 183.25f) << "a resting orb should hang where it stopped";
    EXPECT_TRUE(orb.isLoose());
}

TEST_F(Orbs, looseAndSpentOrbsIgnoreTheStep) {
    Orb loose(1.0f, 2.0f);
    Orb spent(3.0f, 4.0f);
    spent.spend();
    // The leader is far off, so an orb wrongly treated as carried would be dragged towards it and
    // one treated as flying would fall.
    loose.update(100.0f, 100.0f, dt);
    spent.update(100.0f, 100.0f, dt);
    EXPECT_EQ(loose.x, 1.0f);
    EXPECT_EQ(loose.y, 2.0f);
    EXPECT_EQ(spent.x, 3.0f);
    EXPECT_EQ(spent.y, 4.0f);
    EXPECT_TRUE(spent.isSpent());
}

// ---- an orb exactly on its leader or on a Barrier's centre: taken to lie to the right

TEST_F(Orbs, orbOnThePointIsPlacedToItsRightWithoutNaN) {
    // 1e-30 apart squares to 0 in single precision: as good as on the point
    for (float apart : {0.0f, 1e-30f}) {
        Orb carried(apart, 0.0f);
        carried.pickUp(0.0f, 0.0f);
        // pickUp has just moved the orb to x = -40, so it is put back on the point. Dividing its
        // offset by the zero distance would give NaN or infinity.
        carried.x = apart;
        carried.update(0.0f, 0.0f, dt);
        EXPECT_EQ(carried.x, 40.0f) << apart;
        EXPECT_EQ(carried.y, 0.0f);

        Orb thrown(apart, 0.0f);
        thrown.fling(10.0f, 10.0f);
        thrown.reboundFrom(0.0f, 0.0f);
        EXPECT_EQ(thrown.x, 71.0f) << apart;
        EXPECT_EQ(thrown.y, 0.0f);
    }
}

}  // namespace
