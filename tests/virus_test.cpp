// virus_test.cpp -- the random generator, virus construction, each kind's frame, hits and dying

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "game/projectile.h"
#include "game/random.h"
#include "game/virus.h"

namespace {

// Drives single viruses through their public calls and compares the resulting numbers with values
// worked out by hand. Two pieces of global state are shared with the code under test: the random
// generator, which some constructors and a restarting Hopper draw from, and the projectile slots,
// where shots fired by update() land. update() moves, steers and fires but leaves the clock
// running to tickTimer(), so a test can set a timer once and watch several frames use it up. The
// frame is a power of two, so most sums come out exact and can be compared with EXPECT_EQ.
constexpr float frame = 0.5f;  // a long frame keeps the expected positions whole numbers

// Gives the tests a generator at state 1 and an empty set of projectile slots, so the first draws
// are 41, 18467, 6334, 26500 and a count of live shots is a count of shots fired by that test
// alone.
class Viruses : public ::testing::Test {
protected:
    static constexpr float dt = frame;
    void SetUp() override {
        setGameRandomState(1);
        resetProjectiles();
    }
    // The slots are global and outlive the fixture, so shots left by one test would otherwise
    // still be flying when a test without this fixture runs in the same program.
    void TearDown() override { resetProjectiles(); }

    // Returns copies in slot order, so they stay valid after resetProjectiles(). Tests that index
    // the result rely on a freshly reset store filling its slots in firing order.
    static std::vector<Projectile> liveShots() {
        std::vector<Projectile> live;
        for (int i = 0; i < projectileSlots; ++i)
            if (!projectileAt(i).isFree()) live.push_back(projectileAt(i));
        return live;
    }

    // Works on its own copy and sets the timer after activate(), so the given value stands
    // whatever activation does to the clock.
    static Virus active(Virus virus, float timer) {
        virus.activate();
        virus.timer = timer;
        return virus;
    }
};

// ---- the generator

TEST_F(Viruses, generatorGivesTheKnownSequenceFromItsStartingState) {
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int value : expected) EXPECT_EQ(gameRandom(), value);
}

// The output is bits 16 to 30 of the new state. 38 is 0x26; with bit 31 left in, the second case
// would give 0x8026, or 32806.
TEST_F(Viruses, generatorWrapsItsStateAndKeepsFifteenBits) {
    struct Case { uint32_t state; int value; };
    const Case cases[] = {
        {0xFFFFFFFFu, 35},  // the product wraps modulo 2^32
        {0x80000000u, 38},  // the top bit of the state is masked off
    };
    for (const Case& c : cases) {
        setGameRandomState(c.state);
        EXPECT_EQ(gameRandom(), c.value) << "from state " << c.state;
    }
}

// Shifting a fifteen-bit draw right by 8 leaves 0 to 127. With n = 100 the values 100 to 127 fold
// back onto 0 to 27, which therefore come up twice as often, and an n above 128 would have results
// that can never occur.
TEST_F(Viruses, pickTakesTheDrawsTopSevenBitsModuloN) {
    // 41, 18467, 6334, 26500 shifted right by 8 are 0, 72, 24, 103
    const int n[] = {17, 100, 17, 100};
    const int expected[] = {0, 72, 7, 3};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(gameRandomBelow(n[i]), expected[i]) << "draw " << i;
}

// ---- construction

TEST_F(Viruses, eachKindStartsDormantWithItsHitPointsMotionAndDraws) {
    // The angled flag picks the constructor that takes a direction; at angle 0 the whole speed
    // goes into vx, which is why Drifter and Spinner show 300 and 200 there while the other kinds
    // start at rest.
    struct Case { VirusKind kind; bool angled; int hitPoints; float vx; int draws; };
    const Case cases[] = {
        {VirusKind::Drifter, true, 1, 300.0f, 1},
        {VirusKind::Stalker, false, 2, 0.0f, 1},
        {VirusKind::Spinner, true, 3, 200.0f, 0},
        {VirusKind::Barrier, false, 10000, 0.0f, 0},
        {VirusKind::Hopper, false, 4, 0.0f, 0},
    };
    for (const Case& c : cases) {
        setGameRandomState(1);
        const Virus virus = c.angled ? Virus(c.kind, 7.0f, -8.0f, 0.0f) : Virus(c.kind, 7.0f, -8.0f);
        SCOPED_TRACE(int(c.kind));
        EXPECT_TRUE(virus.isDormant());
        EXPECT_EQ(virus.kind, c.kind);
        EXPECT_EQ(virus.x, 7.0f);
        EXPECT_EQ(virus.y, -8.0f);
        EXPECT_EQ(virus.hitPoints, c.hitPoints);
        EXPECT_EQ(virus.vx, c.vx);
        EXPECT_EQ(virus.vy, 0.0f);
        EXPECT_EQ(virus.rotation, 0.0f);
        EXPECT_EQ(virus.timer, 0.0f);
        // Draws are counted by replay: the state left by the constructor is kept, the generator
        // goes back to 1 and makes the expected number of draws, and the two states must meet. It
        // has to be read before the reset below overwrites it.
        const uint32_t after = gameRandomState();
        setGameRandomState(1);
        for (int draw = 0; draw < c.draws; ++draw) gameRandom();
        EXPECT_EQ(after, gameRandomState()) << "the constructor should make " << c.draws << " draws";
    }
}

// The angle is in radians and the speeds are 300 and 200. A single-precision pi or pi/2 is
// slightly off, so the component that should vanish is compared with a tolerance instead of with
// zero.
TEST_F(Viruses, angledKindsMoveAlongTheirAngle) {
    const Virus drifter(VirusKind::Drifter, 0.0f, 0.0f, 1.5707964f);
    EXPECT_NEAR(drifter.vx, 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(drifter.vy, 300.0f);
    const Virus spinner(VirusKind::Spinner, 0.0f, 0.0f, 3.1415927f);
    EXPECT_FLOAT_EQ(spinner.vx, -200.0f);
    EXPECT_NEAR(spinner.vy, 0.0f, 1e-4f);
    EXPECT_EQ(spinner.fireAngle, 0.0f);
}

// The first cycle has fixed times and uses no draws. Random times come in only when the cycle
// restarts, so adding a Hopper to a level leaves the values of the viruses built after it
// unchanged.
TEST_F(Viruses, hopperFirstCycleJumpsAtEightAndFiresAtTen) {
    const Virus hopper(VirusKind::Hopper, 0.0f, 0.0f);
    EXPECT_EQ(hopper.jumpAt, 8.0f);
    EXPECT_EQ(hopper.shootAt, 10.0f);
}

// The generator is one shared sequence, so a new draw in any constructor shifts the values of
// every Drifter and Stalker built later. If the Spinner here drew once, the Stalker after it would
// take 24 in place of 72 and keep 324 instead of 372.
TEST_F(Viruses, onlyDriftersAndStalkersDrawSoConstructionOrderFixesTheirValues) {
    const Virus first(VirusKind::Drifter, 0.0f, 0.0f, 1.0f);
    const Virus spinner(VirusKind::Spinner, 0.0f, 0.0f, 1.0f);
    const Virus second(VirusKind::Stalker, 0.0f, 0.0f);
    const Virus barrier(VirusKind::Barrier, 0.0f, 0.0f);
    const Virus hopper(VirusKind::Hopper, 0.0f, 0.0f);
    const Virus third(VirusKind::Drifter, 0.0f, 0.0f, 1.0f);
    const Virus fourth(VirusKind::Stalker, 0.0f, 0.0f);
    EXPECT_EQ(first.spinRate, -200.0f);    // (0 mod 17 - 8) * 25
    EXPECT_EQ(second.keepDistance, 372.0f);  // 72 mod 100 + 300
    EXPECT_EQ(third.spinRate, -25.0f);     // (24 mod 17 - 8) * 25
    EXPECT_EQ(fourth.keepDistance, 303.0f);  // 103 mod 100 + 300
}

// The starting state is fixed, so the 3000 rounds give the same sets on every run. Sets of floats
// can be compared exactly because the rates are whole multiples of 25 from -200 to 200 and the
// distances are whole numbers from 300 to 399.
TEST_F(Viruses, drifterSpinsAtOneOfSeventeenRatesAndStalkersKeepOneOfHundredDistances) {
    std::set<float> spins;
    std::set<float> distances;
    for (int i = 0; i < 3000; ++i) {
        spins.insert(Virus(VirusKind::Drifter, 0.0f, 0.0f, 0.0f).spinRate);
        distances.insert(Virus(VirusKind::Stalker, 0.0f, 0.0f).keepDistance);
    }
    std::set<float> expectedSpins;
    for (int step = -8; step <= 8; ++step) expectedSpins.insert(float(step) * 25.0f);
    std::set<float> expectedDistances;
    for (int d = 300; d <= 399; ++d) expectedDistances.insert(float(d));
    EXPECT_EQ(spins, expectedSpins);
    EXPECT_EQ(distances, expectedDistances);
}

// A default-constructed Virus must count as dead, so that an unused array element is not taken for
// a dormant virus waiting to be activated.
TEST_F(Viruses, emptyStorageSlotIsDeadAndInert) {
    const Virus slot;
    EXPECT_TRUE(slot.isDead());
    EXPECT_EQ(slot.hitPoints, 0);
    EXPECT_EQ(slot.x, 0.0f);
    EXPECT_EQ(slot.timer, 0.0f);
}

// ---- Drifter

TEST_F(Viruses, drifterDriftsAndSpinsWhetherActiveOrDying) {
    // Velocity and spin are set after die(), so the expected numbers depend neither on the draw
    // nor on what dying does. Two frames make one second: x goes 10 + 300, y goes 20 - 40, and a
    // positive spin rate of 50 lowers the rotation to -50.
    for (bool dying : {false, true}) {
        Virus drifter(VirusKind::Drifter, 10.0f, 20.0f, 0.0f);
        drifter.activate();
        if (dying) drifter.die();
        drifter.vy = -40.0f;
        drifter.spinRate = 50.0f;
        drifter.update(0.0f, 0.0f, dt);
        drifter.update(0.0f, 0.0f, dt);
        EXPECT_EQ(drifter.x, 310.0f) << (dying ? "dying" : "active");
        EXPECT_EQ(drifter.y, -20.0f);
        EXPECT_EQ(drifter.rotation, -50.0f);
        EXPECT_TRUE(liveShots().empty());
    }
}

// ---- Stalker

TEST_F(Viruses, stalkerRetreatsApproachesOrRestsByItsBandIncludingBothEnds) {
    // With keepDistance 300 the resting band is 300 to 350, both ends included. The new velocity
    // is set after the move, so x is still the starting distance after this one frame. The virus
    // is never activated here: steering does not depend on the phase, only firing does.
    struct Case { float distance; float vx; };
    const Case cases[] = {
        {299.0f, 200.0f},   // too near: backs away from the craft
        {300.0f, 0.0f},     // the band's near end
        {325.0f, 0.0f},
        {350.0f, 0.0f},     // the band's far end
        {351.0f, -200.0f},  // too far: closes in
    };
    for (const Case& c : cases) {
        Virus stalker(VirusKind::Stalker, c.distance, 0.0f);
        stalker.keepDistance = 300.0f;
        stalker.update(0.0f, 0.0f, dt);
        EXPECT_EQ(stalker.vx, c.vx) << "at distance " << c.distance;
        EXPECT_EQ(stalker.vy, 0.0f);
        EXPECT_EQ(stalker.x, c.distance);
    }
}

// At 320 the Stalker would rest if it measured first. It moves 50 down to 270, finds itself nearer
// than 300 and so leaves the frame backing away at 200.
TEST_F(Viruses, stalkerMovesWithItsOldVelocityThenMeasuresFromTheNewPlace) {
    Virus stalker(VirusKind::Stalker, 20.0f, 320.0f);  // in the band before it moves
    stalker.keepDistance = 300.0f;
    stalker.vy = -100.0f;
    stalker.update(20.0f, 0.0f, dt);
    EXPECT_EQ(stalker.y, 270.0f);
    EXPECT_EQ(stalker.vx, 0.0f);
    EXPECT_EQ(stalker.vy, 200.0f) << "distance taken before the move";
}

// A shot takes exactly 1 off the timer instead of clearing it, so a clock at 3.5 owes three shots
// and pays them one per frame: 2.5, 1.5, 0.5, then nothing. At 330 away the Stalker is inside its
// band and stays put, so all three shots share one starting point.
TEST_F(Viruses, stalkerWithAnOvergrownTimerFiresOneAimedShotPerFrame) {
    Virus stalker = active(Virus(VirusKind::Stalker, 40.0f, 330.0f), 3.5f);  // straight above the craft
    stalker.keepDistance = 300.0f;
    const float timers[] = {2.5f, 1.5f, 0.5f, 0.5f};
    const size_t shots[] = {1, 2, 3, 3};
    for (int f = 0; f < 4; ++f) {
        stalker.update(40.0f, 0.0f, dt);
        EXPECT_EQ(stalker.timer, timers[f]) << "frame " << f;
        ASSERT_EQ(liveShots().size(), shots[f]) << "frame " << f;
    }
    for (const Projectile& shot : liveShots()) {
        EXPECT_EQ(shot.kind, ProjectileKind::StalkerShot);
        EXPECT_EQ(shot.x, 40.0f);
        EXPECT_EQ(shot.y, 330.0f);
        EXPECT_EQ(shot.vx, 0.0f);
        EXPECT_EQ(shot.vy, -375.0f);
        EXPECT_NEAR(shot.heading, -90.0f, 1e-3f) << "a shot straight down drawn pointing up";
    }
}

// The move comes first: (300, 400) plus half of (60, 80) is (330, 440). The craft then lies along
// (-0.6, -0.8), giving a shot of 375 times that, while the retreat is 200 times the opposite
// direction because 550 is less than the 600 to keep.
TEST_F(Viruses, stalkerShotLeavesFromItsNewPlaceTowardTheCraft) {
    Virus stalker = active(Virus(VirusKind::Stalker, 300.0f, 400.0f), 1.0f);
    stalker.keepDistance = 600.0f;
    stalker.vx = 60.0f;
    stalker.vy = 80.0f;
    stalker.update(0.0f, 0.0f, dt);  // now at (330, 440), 550 away
    ASSERT_EQ(liveShots().size(), 1u);
    const Projectile shot = liveShots()[0];
    EXPECT_EQ(shot.x, 330.0f);
    EXPECT_EQ(shot.y, 440.0f);
    EXPECT_FLOAT_EQ(shot.vx, -225.0f);
    EXPECT_FLOAT_EQ(shot.vy, -300.0f);
    EXPECT_FLOAT_EQ(stalker.vx, 120.0f);
    EXPECT_FLOAT_EQ(stalker.vy, 160.0f);
    EXPECT_EQ(stalker.timer, 0.0f);
}

// ---- Spinner

TEST_F(Viruses, spinnerWithAnOvergrownTimerFiresATurningShotPerFrame) {
    // The period is 0.33, so a clock at 1.0 holds three shots and leaves 0.01. The angle grows by
    // 0.75 before each shot, so the first one already leaves at 0.75, and it stays at 2.25 in the
    // frame that fires nothing.
    Virus spinner = active(Virus(VirusKind::Spinner, 0.0f, 50.0f, 0.0f), 1.0f);
    const float angles[] = {0.75f, 1.5f, 2.25f, 2.25f};
    for (int f = 0; f < 4; ++f) {
        spinner.update(0.0f, 0.0f, dt);
        EXPECT_EQ(spinner.fireAngle, angles[f]) << "frame " << f;
    }
    EXPECT_NEAR(spinner.timer, 0.01f, 1e-6f);
    const std::vector<Projectile> shots = liveShots();
    ASSERT_EQ(shots.size(), 3u);
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(shots[s].kind, ProjectileKind::SpinnerShot);
        EXPECT_EQ(shots[s].x, 100.0f * float(s + 1)) << "fired before moving";
        EXPECT_EQ(shots[s].y, 50.0f);
        EXPECT_NEAR(shots[s].vx, 475.0 * std::cos(0.75 * (s + 1)), 1e-3);
        EXPECT_NEAR(shots[s].vy, 475.0 * std::sin(0.75 * (s + 1)), 1e-3);
    }
}

TEST_F(Viruses, spinnerPeriodIsTheSameSinglePrecisionValueInTestAndSubtraction) {
    // 0.33f is about 1.3e-8 above the double 0.33. Subtracting the double would leave that
    // remainder on the clock, and the check for exactly 0 would fail.
    Virus spinner = active(Virus(VirusKind::Spinner, 0.0f, 0.0f, 0.0f), 0.33f);
    spinner.update(0.0f, 0.0f, dt);
    EXPECT_EQ(liveShots().size(), 1u);
    EXPECT_EQ(spinner.timer, 0.0f);
    // The next float below the period must not fire, so the count stays at the one shot from
    // before.
    spinner.timer = std::nextafter(0.33f, 0.0f);
    spinner.update(0.0f, 0.0f, dt);
    EXPECT_EQ(liveShots().size(), 1u);
}

TEST_F(Viruses, onlyActiveVirusesFire) {
    for (VirusPhase phase : {VirusPhase::Dormant, VirusPhase::Dying}) {
        Virus stalker(VirusKind::Stalker, 0.0f, 325.0f);
        Virus spinner(VirusKind::Spinner, 0.0f, 0.0f, 0.0f);
        Virus hopper(VirusKind::Hopper, 0.0f, 0.0f);
        for (Virus* virus : {&stalker, &spinner, &hopper}) {
            // The phase is set directly, leaving the clock free to hold 11, which is past every
            // kind's firing time. The far-off jumpAt matters for the Hopper: a due jump holds back
            // its shot, and the test would then pass for the wrong reason.
            virus->phase = phase;
            virus->timer = 11.0f;
            virus->jumpAt = 1000000.0f;
            virus->update(0.0f, 100.0f, dt);
        }
        EXPECT_TRUE(liveShots().empty()) << "phase " << int(phase);
        // Unchanged clocks and an unchanged shootAt show that the bookkeeping of a shot was
        // skipped too, not just the projectile.
        EXPECT_EQ(stalker.timer, 11.0f);
        EXPECT_EQ(spinner.timer, 11.0f);
        EXPECT_EQ(hopper.shootAt, 10.0f);
    }
}

// ---- Hopper

TEST_F(Viruses, hopperJumpsThenFiresThenRestartsOnConsecutiveFrames) {
    // One update does at most one of jump, shot and restart, in that order. Nothing here advances
    // the clock, so it stays at 12 until the restart clears it.
    Virus hopper = active(Virus(VirusKind::Hopper, 0.0f, 0.0f), 12.0f);  // jump, shot and restart all due
    const float craftX = 90.0f;
    const float craftY = 330.0f;

    hopper.update(craftX, craftY, dt);
    EXPECT_EQ(hopper.vy, 420.0f) << "no jump";
    EXPECT_EQ(hopper.y, 0.0f);
    EXPECT_TRUE(liveShots().empty()) << "fired in the frame of the jump";
    EXPECT_EQ(hopper.timer, 12.0f);

    // The climb uses the velocity from the jump, 420 * 0.5 = 210, and gravity then takes 300 * 0.5
    // = 150 off it, leaving 270. The shot starts from the new height, which makes its direction
    // (90, 120).
    hopper.update(craftX, craftY, dt);
    EXPECT_EQ(hopper.y, 210.0f);
    EXPECT_EQ(hopper.vy, 270.0f);
    ASSERT_EQ(liveShots().size(), 1u);
    const Projectile shot = liveShots()[0];
    EXPECT_EQ(shot.kind, ProjectileKind::HopperShot);
    EXPECT_EQ(shot.x, 0.0f);
    EXPECT_EQ(shot.y, 210.0f);
    EXPECT_EQ(shot.vx, 180.0f);  // 300 along (90, 120) / 150
    EXPECT_EQ(shot.vy, 240.0f);
    EXPECT_EQ(hopper.timer, 12.0f) << "restarted in the frame of the shot";

    // The Hopper's constructor draws nothing, so the restart gets the very first two draws, 0 and
    // 72. Swapping the order of the two would change both times.
    hopper.update(craftX, craftY, dt);
    EXPECT_EQ(hopper.timer, 0.0f);
    EXPECT_EQ(hopper.jumpAt, 5.0f);   // 0 mod 7 + 5, drawn first
    EXPECT_EQ(hopper.shootAt, 7.0f);  // 72 mod 11 + 1
    EXPECT_EQ(hopper.y, 345.0f);
    EXPECT_EQ(hopper.vy, 120.0f);
    EXPECT_EQ(liveShots().size(), 1u);

    hopper.update(craftX, craftY, dt);
    EXPECT_EQ(hopper.vy, -30.0f) << "jumped before its new time";
    EXPECT_EQ(liveShots().size(), 1u);
}

TEST_F(Viruses, hopperJumpAndShotAreOncePerCycle) {
    // At 11 the jump and the shot are due but the cycle does not restart, unlike at 12 in the test
    // before. The mark of 1000000 stands for done in this cycle, which is what stops a repeat in
    // the later frames. After the jump in the first frame, five frames of gravity remain.
    Virus hopper = active(Virus(VirusKind::Hopper, 0.0f, 0.0f), 11.0f);
    for (int f = 0; f < 6; ++f) hopper.update(0.0f, 50.0f, dt);
    EXPECT_EQ(liveShots().size(), 1u);
    EXPECT_EQ(hopper.jumpAt, 1000000.0f);
    EXPECT_EQ(hopper.shootAt, 1000000.0f);
    EXPECT_EQ(hopper.vy, 420.0f - 5.0f * 150.0f);
}

TEST_F(Viruses, hopperChasesSidewaysOnlyBeyondAHundredUnitsFromItsNewPlace) {
    // Beyond 100 units the sideways velocity changes by 200 * 0.5 = 100 toward the craft; at
    // exactly 100 it is left alone. In the sixth case the Hopper first moves 25, leaving 95 to go,
    // so its 50 stays. In the last it moves 450, is still 350 short and speeds up again.
    struct Case { float craftX; float startVx; float vx; };
    const Case cases[] = {
        {150.0f, 0.0f, 100.0f},
        {101.0f, 0.0f, 100.0f},
        {100.0f, 0.0f, 0.0f},
        {-100.0f, 0.0f, 0.0f},
        {-101.0f, 0.0f, -100.0f},
        {120.0f, 50.0f, 50.0f},     // the move first brings it within reach
        {800.0f, 900.0f, 1000.0f},  // no speed limit of its own
    };
    for (const Case& c : cases) {
        Virus hopper = active(Virus(VirusKind::Hopper, 0.0f, 0.0f), 0.0f);
        hopper.vx = c.startVx;
        hopper.update(c.craftX, 0.0f, dt);
        EXPECT_EQ(hopper.vx, c.vx) << "craft at " << c.craftX << ", hopper moving " << c.startVx;
    }
}

TEST_F(Viruses, dyingHopperFallsAndChasesButNeitherJumpsNorFires) {
    Virus hopper = active(Virus(VirusKind::Hopper, 0.0f, 100.0f), 0.0f);
    hopper.die();
    // Set after die(), since dying starts the clock again from 0. A living Hopper would jump at
    // this time, so an unchanged jumpAt shows the phase is what holds it back.
    hopper.timer = 10.5f;  // past both first-cycle marks
    hopper.update(-300.0f, 0.0f, dt);
    hopper.update(-300.0f, 0.0f, dt);
    EXPECT_EQ(hopper.vy, -300.0f);
    EXPECT_EQ(hopper.y, 25.0f);
    EXPECT_EQ(hopper.vx, -200.0f);
    EXPECT_EQ(hopper.x, -50.0f);
    EXPECT_EQ(hopper.jumpAt, 8.0f);
    EXPECT_TRUE(liveShots().empty());
}

TEST_F(Viruses, barrierNeverMovesByItself) {
    Virus barrier = active(Virus(VirusKind::Barrier, 5.0f, 6.0f), 30.0f);
    barrier.update(0.0f, 0.0f, dt);
    EXPECT_EQ(barrier.x, 5.0f);
    EXPECT_EQ(barrier.y, 6.0f);
    EXPECT_TRUE(liveShots().empty());
}

// ---- hits, pushes and dying

TEST_F(Viruses, damageKillsAtZeroHitPointsAndRestartsTheDeathOfADyingVirus) {
    // A Stalker has 2 hit points: the first hit leaves it active, the second brings it to 0,
    // starts the dying phase and clears the 0.7 on its clock.
    Virus stalker = active(Virus(VirusKind::Stalker, 0.0f, 0.0f), 0.7f);
    stalker.damage(1);
    EXPECT_TRUE(stalker.isActive());
    EXPECT_EQ(stalker.hitPoints, 1);
    stalker.damage(1);
    EXPECT_TRUE(stalker.isDying());
    EXPECT_EQ(stalker.timer, 0.0f);

    // Hit points are not clamped at 0 and a dying virus still takes damage. Each further hit
    // starts the two seconds again, so a virus hit repeatedly stays on screen longer.
    stalker.timer = 1.5f;
    stalker.damage(1);
    EXPECT_TRUE(stalker.isDying());
    EXPECT_EQ(stalker.hitPoints, -1);
    EXPECT_EQ(stalker.timer, 0.0f) << "a second death should start the fade again";

    Virus barrier = active(Virus(VirusKind::Barrier, 0.0f, 0.0f), 0.0f);
    barrier.damage(3);
    EXPECT_TRUE(barrier.isActive());
}

// The clock that paced the shots now measures the death: the scale is 1 + 4t and the alpha 1 - t /
// 2. At t = 1 that is 5 and 0.5, at t = 2 it is 9 and 0. Death needs more than 2 seconds, so one
// fully transparent frame is still dying.
TEST_F(Viruses, dyingLastsTwoSecondsGrowingAndFadingThenIsDead) {
    Virus drifter(VirusKind::Drifter, 0.0f, 0.0f, 0.0f);
    drifter.activate();
    drifter.damage(1);
    EXPECT_EQ(drifter.dyingScale(), 1.0f);
    EXPECT_EQ(drifter.dyingAlpha(), 1.0f);
    for (int f = 0; f < 2; ++f) drifter.tickTimer(dt);
    EXPECT_EQ(drifter.dyingScale(), 5.0f);
    EXPECT_EQ(drifter.dyingAlpha(), 0.5f);
    for (int f = 0; f < 2; ++f) drifter.tickTimer(dt);
    EXPECT_TRUE(drifter.isDying()) << "dead at exactly 2 s";
    EXPECT_EQ(drifter.dyingScale(), 9.0f);
    EXPECT_EQ(drifter.dyingAlpha(), 0.0f);
    drifter.tickTimer(dt);
    EXPECT_TRUE(drifter.isDead());
}

// Only a dying virus is ended by its clock. An active one passes the two seconds freely, as its
// firing times need.
TEST_F(Viruses, activeTimerRunsWithoutEndingTheVirus) {
    Virus spinner = active(Virus(VirusKind::Spinner, 0.0f, 0.0f, 0.0f), 0.0f);
    for (int f = 0; f < 10; ++f) spinner.tickTimer(dt);
    EXPECT_TRUE(spinner.isActive());
    EXPECT_EQ(spinner.timer, 5.0f);
}

TEST_F(Viruses, containsAndPushOutUseEachKindsRadius) {
    // The radius test is strict: a point at exactly the radius is outside, and the next float
    // below it is inside.
    struct Case { VirusKind kind; float radius; };
    const Case cases[] = {
        {VirusKind::Drifter, 35.0f}, {VirusKind::Stalker, 40.0f}, {VirusKind::Spinner, 50.0f},
        {VirusKind::Barrier, 70.0f}, {VirusKind::Hopper, 50.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        Virus virus(c.kind, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(virus.hitRadius(), c.radius);
        EXPECT_FALSE(virus.contains(c.radius, 0.0f)) << "touching at exactly the radius";
        EXPECT_FALSE(virus.contains(0.0f, -c.radius));
        EXPECT_TRUE(virus.contains(std::nextafter(c.radius, 0.0f), 0.0f));

        // from inside and from outside, it ends radius + 1 away on its own side
        for (float reach : {5.0f, 500.0f}) {
            const float px = 10.0f;
            const float py = -20.0f;
            virus.x = px + 0.6f * reach;
            virus.y = py - 0.8f * reach;
            virus.pushOutFrom(px, py);
            const float dx = virus.x - px;
            const float dy = virus.y - py;
            EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), c.radius + 1.0f, 1e-4f) << "from " << reach;
            EXPECT_NEAR(dx, 0.6f * (c.radius + 1.0f), 1e-4f);
            EXPECT_NEAR(dy, -0.8f * (c.radius + 1.0f), 1e-4f);
        }
    }
}

// ---- the shot taken apart, as a forecast runs it on a copy

// A virus at (10, 20) and the craft at (-30, 50): 50 apart along (-0.8, 0.6). The pieces
// spawn nothing and draw nothing; a Hopper whose jump is due fires in a later frame.
TEST_F(Viruses, shotDueNextShotAndAfterShotWithoutFiring) {
    // The fields with defaults are read only for cases that are due, so the others can stop after
    // the flag.
    struct Case {
        const char* name;
        Virus virus;
        bool due;
        ProjectileKind kind = ProjectileKind::StalkerShot;  // the shot
        double vx = 0.0;
        double vy = 0.0;
        float timer = 0.0f;                                 // the clock after it
        float fireAngle = 0.0f;
        float shootAt = 0.0f;
    };
    // With the angle at 1.0 the next shot must use 1.75, and fireAngle must read 1.75 afterwards:
    // nextShot() and afterShot() together take the step of 0.75 once, not twice.
    Virus spinner = active(Virus(VirusKind::Spinner, 10.0f, 20.0f, 0.0f), 0.33f);
    spinner.fireAngle = 1.0f;
    // At 10 both first-cycle times, 8 and 10, have been reached, and the jump goes first, so no
    // shot is due. The copy below has its jump marked done, which makes the same clock give a
    // shot.
    Virus hopperJumping = active(Virus(VirusKind::Hopper, 10.0f, 20.0f), 10.0f);
    Virus hopperShooting = hopperJumping;
    hopperShooting.jumpAt = 1000000.0f;
    const Case cases[] = {
        {"Stalker on time", active(Virus(VirusKind::Stalker, 10.0f, 20.0f), 1.0f), true,
         ProjectileKind::StalkerShot, -300.0, 225.0, 0.0f, 0.0f, 0.0f},
        {"Spinner on time", spinner, true, ProjectileKind::SpinnerShot, 475.0 * std::cos(1.75),
         475.0 * std::sin(1.75), 0.0f, 1.75f, 0.0f},
        {"Hopper shooting", hopperShooting, true, ProjectileKind::HopperShot, -240.0, 180.0, 10.0f, 0.0f,
         1000000.0f},
        {"Stalker early", active(Virus(VirusKind::Stalker, 10.0f, 20.0f), 0.9f), false},
        {"Hopper jumping first", hopperJumping, false},
        {"Drifter", active(Virus(VirusKind::Drifter, 10.0f, 20.0f, 0.0f), 5.0f), false},
        {"Barrier", active(Virus(VirusKind::Barrier, 10.0f, 20.0f), 5.0f), false},
    };
    for (const Case& c : cases) {
        // afterShot() changes the virus, so each case runs on a copy, and the original's kind
        // stays at hand for the check below.
        Virus virus = c.virus;
        const uint32_t draws = gameRandomState();
        ASSERT_EQ(virus.shotDue(), c.due) << c.name;
        // Asked for even when no shot is due: a kind that can fire still answers with a usable
        // projectile, and Drifter and Barrier give a free one. The result therefore says nothing
        // about timing, and shotDue() has to be asked first.
        const Projectile shot = virus.nextShot(-30.0f, 50.0f);
        EXPECT_TRUE(liveShots().empty()) << c.name;
        const bool neverFires = c.virus.kind == VirusKind::Drifter || c.virus.kind == VirusKind::Barrier;
        EXPECT_EQ(shot.isFree(), neverFires) << c.name;
        if (!c.due) continue;
        // Settles the cost of the shot: Stalker and Spinner lose one period from the clock, while
        // the Hopper keeps its 10 and has shootAt moved to 1000000.
        virus.afterShot();
        EXPECT_EQ(gameRandomState(), draws) << c.name;
        EXPECT_TRUE(shot.isFlying()) << c.name;
        EXPECT_EQ(shot.kind, c.kind) << c.name;
        EXPECT_EQ(shot.x, 10.0f) << c.name;
        EXPECT_EQ(shot.y, 20.0f) << c.name;
        EXPECT_NEAR(shot.vx, c.vx, 1e-3) << c.name;
        EXPECT_NEAR(shot.vy, c.vy, 1e-3) << c.name;
        EXPECT_NEAR(virus.timer, c.timer, 1e-6f) << c.name;
        EXPECT_EQ(virus.fireAngle, c.fireAngle) << c.name;
        EXPECT_EQ(virus.shootAt, c.shootAt) << c.name;
    }
}

TEST_F(Viruses, onlyAHopperJumps) {
    for (VirusKind kind : {VirusKind::Drifter, VirusKind::Stalker, VirusKind::Spinner, VirusKind::Barrier}) {
        // Built without an angle, so vy starts at 0 for the moving kinds too and a jump would show
        // in it. The clock at 20 is well past a Hopper's first jump at 8.
        Virus virus = active(Virus(kind, 0.0f, 0.0f), 20.0f);
        EXPECT_FALSE(virus.jumpIfDue()) << int(kind);
        EXPECT_EQ(virus.vy, 0.0f) << int(kind);
    }
}

// ---- a virus exactly on the craft: taken to lie to the craft's right

TEST_F(Viruses, stalkerOnTheCraftRetreatsRightAndFiresLeftWithoutNaN) {
    // 1e-30 apart squares to 0 in single precision: as good as on the point
    for (float apart : {0.0f, 1e-30f}) {
        // keepDistance is at least 300, so whatever the draw the Stalker is too near and must
        // retreat. The direction to the craft is taken as (-1, 0), which gives a retreat of +200
        // and a shot of -375; dividing by the zero distance would put NaN into both.
        Virus stalker = active(Virus(VirusKind::Stalker, apart, 0.0f), 1.0f);
        stalker.update(0.0f, 0.0f, dt);
        EXPECT_EQ(stalker.vx, 200.0f) << apart;
        EXPECT_EQ(stalker.vy, 0.0f);
        ASSERT_EQ(liveShots().size(), 1u);
        const Projectile shot = liveShots()[0];
        EXPECT_EQ(shot.vx, -375.0f);
        EXPECT_EQ(shot.vy, 0.0f);
        EXPECT_TRUE(std::isfinite(shot.heading));
        // Clears the slots between rounds, so that the count of one holds for the second distance
        // as well.
        resetProjectiles();
    }
}

// The aim is 300 * (px - x) / d and 300 * (py - y) / d. On the craft there is no direction: the
// Hopper is taken to lie to the craft's right and aims left. Straight above it px - x is +0, and
// level with it py - y is: so is the shot's velocity across, never -0.
TEST_F(Viruses, hopperAimsByItsFormulaOnAboveAndLevelWithTheCraft) {
    struct Case { float hopperX, hopperY, vx, vy; };
    const Case cases[] = {
        {50.0f, 60.0f, -300.0f, 0.0f},   // on the craft at (50, 60)
        {50.0f, 160.0f, 0.0f, -300.0f},  // straight above it
        {150.0f, 60.0f, -300.0f, 0.0f},  // level with it, to its right
    };
    for (const Case& c : cases) {
        Virus hopper = active(Virus(VirusKind::Hopper, c.hopperX, c.hopperY), 0.5f);
        // The jump is put out of reach and the shot made due at once, so the single update fires.
        // The Hopper has no velocity yet, so it aims from exactly the place given in the case.
        hopper.jumpAt = 1000000.0f;
        hopper.shootAt = 0.0f;
        hopper.update(50.0f, 60.0f, dt);
        ASSERT_EQ(liveShots().size(), 1u) << c.hopperX << ", " << c.hopperY;
        const Projectile shot = liveShots()[0];
        EXPECT_EQ(shot.vx, c.vx) << c.hopperX << ", " << c.hopperY;
        EXPECT_EQ(shot.vy, c.vy) << c.hopperX << ", " << c.hopperY;
        // -0 compares equal to 0, so the EXPECT_EQ above would let it through; the sign bit has to
        // be looked at separately.
        EXPECT_FALSE(std::signbit(shot.vx) && c.vx == 0.0f) << "a -0 across from " << c.hopperX << ", " << c.hopperY;
        EXPECT_FALSE(std::signbit(shot.vy) && c.vy == 0.0f) << "a -0 across from " << c.hopperX << ", " << c.hopperY;
        EXPECT_TRUE(std::isfinite(shot.heading));
        resetProjectiles();
    }
}

// With no direction to push along, the virus goes right by its radius plus 1: 5 + 70 + 1 = 76.
TEST_F(Viruses, virusPushedFromItsOwnCentreEndsOnTheRight) {
    Virus barrier(VirusKind::Barrier, 5.0f, 5.0f);
    barrier.pushOutFrom(5.0f, 5.0f);
    EXPECT_EQ(barrier.x, 76.0f);
    EXPECT_EQ(barrier.y, 5.0f);
}

}  // namespace
