// level_test.cpp -- wall queries, player and camera limits, camera follow and level copies
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/orb.h"
#include "game/virus.h"
#include "world/level.h"

namespace {

// Five wall points 50 apart with distinct heights, so every segment gives its own bound.
constexpr int shortColumns = 5;
WallPoint shortLower[shortColumns] = {{0, 0}, {50, 10}, {100, 30}, {150, 60}, {200, 100}};
WallPoint shortUpper[shortColumns] = {{0, 500}, {50, 480}, {100, 470}, {150, 440}, {200, 420}};
Level shortLevel;  // big records stay off the stack

// Two points spanning the built levels' x range: the limits and the camera need nothing more.
WallPoint wideLower[2] = {{-650, -200}, {9300, -225}};
WallPoint wideUpper[2] = {{-650, 400}, {9300, 160}};
Level wideLevel;

constexpr int shareOrbs = 3;
Orb shareOrbStore[shareOrbs];
WallPoint shareLower[2] = {{0, 0}, {1000, 0}};
WallPoint shareUpper[2] = {{0, 400}, {1000, 400}};

float floorOf(int lo) { return (shortLower[lo].y + shortLower[lo + 1].y) / 2.0f + 37.5f; }
float ceilingOf(int lo) { return (shortUpper[lo].y + shortUpper[lo + 1].y) / 2.0f - 37.5f; }

class ShortLevel : public testing::Test {
protected:
    void SetUp() override { shortLevel = Level(shortColumns, shortLower, shortUpper, 0, nullptr, 0); }
};

TEST_F(ShortLevel, boundIsTheMeanOfTheSegmentAroundXWithoutInterpolation) {
    struct Case {
        float x;
        int segment;  // index of the segment's left point
    };
    const Case cases[] = {
        {-1000.0f, 0}, {-0.5f, 0}, {0.0f, 0},     {1.0f, 0},     {25.0f, 0},    {49.99f, 0},
        {50.01f, 1},   {99.0f, 1}, {120.0f, 2},   {149.9f, 2},   {150.5f, 3},   {199.0f, 3},
        {200.0f, 3},   {200.5f, 3}, {1.0e30f, 3}, {-1.0e30f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(shortLevel.floorAt(c.x), floorOf(c.segment));
        EXPECT_EQ(shortLevel.ceilingAt(c.x), ceilingOf(c.segment));
    }
}

// The bisection on its own never ends when x is exactly a point it compares against.
TEST_F(ShortLevel, xExactlyOnAnInteriorPointEndsOnTheSegmentToItsRight) {
    for (int i = 1; i < shortColumns - 1; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shortLevel.floorAt(shortLower[i].x), floorOf(i));
        EXPECT_EQ(shortLevel.ceilingAt(shortUpper[i].x), ceilingOf(i));
    }
}

TEST_F(ShortLevel, nanAndInfinitiesEndOnAnEndSegment) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(shortLevel.floorAt(nan), floorOf(shortColumns - 2));
    EXPECT_EQ(shortLevel.ceilingAt(nan), ceilingOf(shortColumns - 2));
    EXPECT_EQ(shortLevel.floorAt(inf), floorOf(shortColumns - 2));
    EXPECT_EQ(shortLevel.ceilingAt(inf), ceilingOf(shortColumns - 2));
    EXPECT_EQ(shortLevel.floorAt(-inf), floorOf(0));
    EXPECT_EQ(shortLevel.ceilingAt(-inf), ceilingOf(0));
}

// Apart from the points themselves, the search must find the segment that holds x: the left
// point strictly below x, clamped to the end segments. Sweeps x and both float neighbours of
// every point.
TEST_F(ShortLevel, everyXOffThePointsGetsTheSegmentThatHoldsIt) {
    auto expectedSegment = [](float x) {
        int lo = 0;
        for (int i = 1; i < shortColumns - 1; i++)
            if (shortLower[i].x < x) lo = i;
        return lo;
    };
    auto check = [&](float x) {
        int segment = expectedSegment(x);
        ASSERT_EQ(shortLevel.floorAt(x), floorOf(segment)) << "x = " << x;
        ASSERT_EQ(shortLevel.ceilingAt(x), ceilingOf(segment)) << "x = " << x;
    };
    for (float x = -60.0f; x <= 260.0f; x += 0.25f)
        if (std::fmod(x, 50.0f) != 0.0f) check(x);
    for (const WallPoint& point : shortLower) {
        check(std::nextafter(point.x, -1.0e9f));
        check(std::nextafter(point.x, 1.0e9f));
    }
}

TEST(LevelWalls, twoColumnLevelUsesItsOnlySegmentEverywhere) {
    wideLevel = Level(2, wideLower, wideUpper, 0, nullptr, 0);
    for (float x : {-1000.0f, -650.0f, 0.0f, 9300.0f, 1.0e6f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(wideLevel.floorAt(x), (-200.0f + -225.0f) / 2.0f + 37.5f);
        EXPECT_EQ(wideLevel.ceilingAt(x), (400.0f + 160.0f) / 2.0f - 37.5f);
    }
}

TEST(LevelLimits, playerAndCameraLimitsComeFromTheLowerWallEnds) {
    wideLevel = Level(2, wideLower, wideUpper, 0, nullptr, 0);
    EXPECT_EQ(wideLevel.playerMinX(), -500.0f);
    EXPECT_EQ(wideLevel.playerMaxX(), 9200.0f);
    EXPECT_EQ(wideLevel.cameraMaxX(), 8700.0f);
}

TEST(LevelVirusCounts, barriersAreNotCountedAsKillable) {
    static Virus onlyBarriers[3] = {Virus(VirusKind::Barrier, 0, 0), Virus(VirusKind::Barrier, 50, 0),
                                    Virus(VirusKind::Barrier, 100, 0)};
    static Virus mixed[4] = {Virus(VirusKind::Barrier, 0, 0), Virus(VirusKind::Hopper, 50, 0),
                             Virus(VirusKind::Spinner, 100, 0, 1.0f), Virus(VirusKind::Barrier, 150, 0)};
    static Level level;
    level.setViruses(3, onlyBarriers, countKillable(onlyBarriers, 3));
    EXPECT_EQ(level.virusCount, 3);
    EXPECT_EQ(level.killableCount, 0);
    EXPECT_EQ(level.virusesLeft, 0);
    EXPECT_EQ(&level.virusAt(2), &onlyBarriers[2]);

    level.setViruses(4, mixed, countKillable(mixed, 4));
    EXPECT_EQ(level.virusCount, 4);
    EXPECT_EQ(level.killableCount, 2);
    EXPECT_EQ(level.virusesLeft, 2);

    level.setViruses(0, nullptr, countKillable(nullptr, 0));
    EXPECT_EQ(level.killableCount, 0);
    EXPECT_EQ(level.virusesLeft, 0);
}

TEST(CameraFollow, scrollsOnlyOutsideTheDeadZoneAndStopsOncePastALimit) {
    struct Case {
        float cameraX, cameraY, dx, dy, expectX, expectY;
    };
    const Case cases[] = {
        {0, 0, 120, 0, 0, 0},             // right edge of the dead zone
        {0, 0, 121, 0, 1, 0},
        {10, 0, -240, 0, 10, 0},          // left edge
        {10, 0, -241, 0, 9, 0},
        {0, 0, -300, 0, 0, 0},            // already at the left limit
        {10, 0, -300, 0, -50, 0},         // the step may pass the limit...
        {-50, 0, -1000, 0, -50, 0},       // ...and then the camera stops
        {-50, 0, 200, 0, 30, 0},          // but it still scrolls back right
        {8699, 0, 200, 0, 8779, 0},
        {8779, 0, 1000, 0, 8779, 0},
        {8700, 0, 121, 0, 8700, 0},       // at the right limit
        {8779, 0, -300, 0, 8719, 0},      // past it, left scrolling still works
        {0, 0, 0, 180, 0, 0},             // vertical dead zone
        {0, 0, 0, 181, 0, 1},
        {0, 0, 0, -180, 0, 0},
        {0, 0, 0, -190, 0, -10},
        {0, 100000, 0, 1000, 0, 100820},  // no vertical limit
        {0, -100000, 0, -1000, 0, -100820},
        {500, 40, 300, -400, 680, -180},  // both axes in one call
    };
    wideLevel = Level(2, wideLower, wideUpper, 0, nullptr, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "camera (" << c.cameraX << ", " << c.cameraY << ") step (" << c.dx
                                        << ", " << c.dy << ")");
        wideLevel.cameraX = c.cameraX;
        wideLevel.cameraY = c.cameraY;
        wideLevel.followPlayer(c.dx, c.dy);
        EXPECT_EQ(wideLevel.cameraX, c.expectX);
        EXPECT_EQ(wideLevel.cameraY, c.expectY);
    }
}

TEST(CameraFollow, toCameraIsThePositionRelativeToTheCamera) {
    wideLevel = Level(2, wideLower, wideUpper, 0, nullptr, 0);
    wideLevel.cameraX = 300;
    wideLevel.cameraY = -20;
    CameraOffset offset = wideLevel.toCamera(250, 100);
    EXPECT_EQ(offset.x, -50.0f);
    EXPECT_EQ(offset.y, 120.0f);
}

TEST(LevelCopy, copySharesOrbsAndVirusesButOwnsCountsCameraAndMesh) {
    static Virus shareViruses[2] = {Virus(VirusKind::Hopper, 100, 100),
                                    Virus(VirusKind::Barrier, 200, 100)};
    for (int i = 0; i < shareOrbs; i++) shareOrbStore[i] = Orb(100.0f * float(i), 200.0f);
    levels[0] = Level(2, shareLower, shareUpper, shareOrbs, shareOrbStore, 7);
    levels[0].setViruses(2, shareViruses, countKillable(shareViruses, 2));
    levelIndex = 0;
    currentLevel = copyLevel(levelIndex);

    EXPECT_EQ(currentLevel.orbCount, shareOrbs);
    EXPECT_EQ(currentLevel.wallTexture, 7u);
    EXPECT_EQ(currentLevel.mesh[13].y, levels[0].mesh[13].y);
    EXPECT_NE(currentLevel.mesh, levels[0].mesh);

    currentLevel.orbAt(1).x = 555.0f;
    currentLevel.virusAt(0).y = 42.0f;
    currentLevel.cameraX = 123.0f;
    currentLevel.cameraY = -7.0f;
    currentLevel.virusesLeft -= 1;
    currentLevel.mesh[0].z = 1.0f;

    EXPECT_EQ(levels[0].orbAt(1).x, 555.0f);
    EXPECT_EQ(levels[0].virusAt(0).y, 42.0f);
    EXPECT_EQ(levels[0].cameraX, 0.0f);
    EXPECT_EQ(levels[0].cameraY, 0.0f);
    EXPECT_EQ(levels[0].virusesLeft, 1);
    EXPECT_EQ(levels[0].mesh[0].z, -5.0f);
}

}  // namespace
