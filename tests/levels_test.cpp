// levels_test.cpp -- the two generated levels: walls, orbs, virus tables, draws and rebuilds
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

#include "game/levels.h"
#include "game/orb.h"
#include "game/random.h"
#include "game/virus.h"
#include "world/level.h"

namespace {

constexpr uint32_t wallTexture = 11;
// A figure rounded to two decimals is off by at most half of the last place, which is 0.005, so a
// tighter bound would fail on correct values.
constexpr float closeEnough = 0.005f;  // the design's figures carry two decimals

class BuiltLevels : public testing::Test {
protected:
    // Runs before each TEST_F, so a test starts from fresh levels even if an earlier one changed
    // shared orbs or viruses. A build takes new random draws, so the fixture's tests must not
    // expect particular drawn values.
    void SetUp() override { buildLevels(wallTexture); }
};

TEST_F(BuiltLevels, wallsRunFromTheLeftEndToTheRightEndWithTheirFormulas) {
    struct Case {
        int level, column;
        float x, floorY, ceilingY;
    };
    // Column 199 is the last: x = 199 * 50 - 650 = 9300. In the first level its floor is 50 *
    // sin(9.95) - 200 = -225.07 and its ceiling 400 - 1.2 * 199 = 161.2.
    const Case cases[] = {
        {0, 0, -650, -200, 400},
        {0, 199, 9300, -225.07f, 161.2f},
        {1, 0, -650, -100, 300},
        {1, 199, 9300, -175.21f, 224.79f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level + 1 << " column " << c.column);
        const Level& level = levels[c.level];
        // Compared exactly, unlike the heights: multiples of 50 of this size have no rounding
        // error in a float.
        EXPECT_EQ(level.lowerWall[c.column].x, c.x);
        EXPECT_EQ(level.upperWall[c.column].x, c.x);
        EXPECT_NEAR(level.lowerWall[c.column].y, c.floorY, closeEnough);
        EXPECT_NEAR(level.upperWall[c.column].y, c.ceilingY, closeEnough);
    }
    for (const Level& level : levels) {
        EXPECT_EQ(level.columnCount, 200);
        EXPECT_EQ(level.wallTexture, wallTexture);
        // With walls from -650 to 9300, the limits lie 150 inside the left end, and 100 (player)
        // and 600 (camera) inside the right end.
        EXPECT_EQ(level.playerMinX(), -500.0f);
        EXPECT_EQ(level.playerMaxX(), 9200.0f);
        EXPECT_EQ(level.cameraMaxX(), 8700.0f);
        EXPECT_EQ(level.cameraX, 0.0f);
        EXPECT_EQ(level.cameraY, 0.0f);
    }
    // The second level keeps a constant height of 400.
    for (int b = 0; b < 200; b++)
        EXPECT_NEAR(levels[1].upperWall[b].y - levels[1].lowerWall[b].y, 400.0f, 0.001f) << b;
}

TEST_F(BuiltLevels, countsOfOrbsVirusesAndKillableViruses) {
    struct Case {
        int orbs, viruses, killable, drifters, stalkers, spinners, barriers, hoppers;
    };
    // The five kinds add up to the viruses, and the killable ones are all but the barriers: 28 -
    // 14 = 14 and 37 - 11 = 26. A virus added to a level changes several of these figures at once.
    const Case cases[] = {{50, 28, 14, 11, 2, 1, 14, 0}, {54, 37, 26, 15, 4, 4, 11, 3}};
    for (int l = 0; l < levelCount; l++) {
        SCOPED_TRACE(testing::Message() << "level " << l + 1);
        const Level& level = levels[l];
        const Case& c = cases[l];
        EXPECT_EQ(level.orbCount, c.orbs);
        EXPECT_EQ(level.virusCount, c.viruses);
        EXPECT_EQ(level.killableCount, c.killable);
        EXPECT_EQ(level.virusesLeft, c.killable);
        // Indexed by the enum's integer value, so the kinds must number 0 to 4; a sixth kind needs
        // a larger array.
        int kinds[5] = {};
        for (int i = 0; i < level.virusCount; i++) {
            kinds[int(level.virusAt(i).kind)]++;
            EXPECT_TRUE(level.virusAt(i).isDormant()) << i;
        }
        EXPECT_EQ(kinds[int(VirusKind::Drifter)], c.drifters);
        EXPECT_EQ(kinds[int(VirusKind::Stalker)], c.stalkers);
        EXPECT_EQ(kinds[int(VirusKind::Spinner)], c.spinners);
        EXPECT_EQ(kinds[int(VirusKind::Barrier)], c.barriers);
        EXPECT_EQ(kinds[int(VirusKind::Hopper)], c.hoppers);
        for (int i = 0; i < level.orbCount; i++) EXPECT_TRUE(level.orbAt(i).isLoose()) << i;
    }
}

TEST_F(BuiltLevels, virusesStandWhereTheirColumnPlacesThem) {
    struct Case {
        int level, number;  // number counts from 1, in order of construction
        VirusKind kind;
        float x, y;
    };
    // The first row worked through: column 30 has x = 850, and the offset -50 gives 800. Its walls
    // are at -150.13 and 364, so the middle is 106.94, and 10 below that is 96.94.
    const Case cases[] = {
        {0, 1, VirusKind::Drifter, 800, 96.94f},
        {0, 4, VirusKind::Barrier, 900, 284},
        {0, 28, VirusKind::Spinner, 8350, 102.30f},
        {1, 8, VirusKind::Drifter, 1400, 56.39f},
        {1, 16, VirusKind::Stalker, 2600, 213.77f},
        {1, 37, VirusKind::Drifter, 8350, 311.82f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level + 1 << " virus #" << c.number);
        const Virus& virus = levels[c.level].virusAt(c.number - 1);
        EXPECT_EQ(virus.kind, c.kind);
        EXPECT_EQ(virus.x, c.x);
        EXPECT_NEAR(virus.y, c.y, closeEnough);
    }
}

// Every row of both virus tables, written down here from the walls' own formulas, so that a slip
// in any row's column, offset, anchor or angle shows.
enum class From { Middle, Lower, Upper };  // what a row's y is measured from

// One expected virus. The default angle lets rows of kinds that start at rest leave it out.
struct VirusRow {
    int column;
    VirusKind kind;
    float dx;  // from the column's x
    From from;
    float dy;
    float angle = 0.0f;  // radians; Drifters and Spinners only
};

// Kinds and anchors in one letter each, so that a row reads like the table (K is the Stalker).
constexpr VirusKind D = VirusKind::Drifter;
constexpr VirusKind K = VirusKind::Stalker;
constexpr VirusKind S = VirusKind::Spinner;
constexpr VirusKind B = VirusKind::Barrier;
constexpr VirusKind H = VirusKind::Hopper;
constexpr From M = From::Middle;
constexpr From L = From::Lower;
constexpr From U = From::Upper;

// Rows are matched to viruses by index, so their order must be the order of construction; a row
// put in the middle shifts every later comparison.
const VirusRow firstLevelViruses[] = {
    {30, D, -50, M, -10, 2.0933333f}, {30, B, 50, M, -80},         {30, B, 50, M, -180},
    {30, B, 50, U, -80},              {40, D, 50, M, -80, 2.3f},   {40, D, 50, M, -180, 4.3f},
    {40, D, 50, U, -80, 6.66f},       {60, B, 0, M, -200},         {60, B, 50, M, -100},
    {60, B, 100, M, -25},             {60, B, 150, M, 50},         {60, B, 280, M, 200},
    {80, D, 0, M, 0, 1.7f},           {80, B, -100, M, 0},         {80, B, 0, M, -200},
    {80, B, 0, M, 200},               {80, B, 100, M, 0},          {90, D, -100, M, 0, 1.7f},
    {90, D, 0, M, -200, 3.7f},        {90, D, 0, M, 200, 5.7f},    {90, D, 100, M, 0, 7.7f},
    {130, D, -100, M, 0, 1.7f},       {130, D, 100, M, 0, 7.7f},   {130, B, 0, M, -150},
    {130, B, 0, M, 150},              {140, K, -100, M, 0},        {180, K, 0, M, -100},
    {180, S, 0, M, 100, 1.7f},
};

// Angles may exceed a full turn, since only their sine and cosine are used: 24.9 is 0.23 short of
// four turns, so that Drifter heads almost straight along +x, with vx about 292 and vy about -69.
const VirusRow secondLevelViruses[] = {
    {30, K, 0, M, 0},                 {30, D, -100, M, 0, 24.9f},  {30, D, 100, M, 0, 8.5f},
    {30, D, 200, M, 0, 31.0f},        {30, B, 0, L, 50},           {30, B, 0, U, -50},
    {40, D, 50, M, -80, 2.3f},        {40, D, 50, M, -180, 4.3f},  {40, D, 50, U, -80, 6.66f},
    {60, B, 0, U, -60},               {60, B, 0, U, -150},         {60, B, 0, U, -240},
    {65, B, 0, L, 60},                {65, B, 0, L, 150},          {65, B, 0, L, 240},
    {65, K, 0, L, 330},               {70, B, 0, U, -60},          {70, B, 0, U, -150},
    {70, B, 0, U, -240},              {75, D, 0, M, 100, 2.5f},    {75, D, 0, M, 0, 3.0f},
    {75, D, 0, M, -100, 3.5f},        {90, S, 0, M, 125, 1.5f},    {90, S, 0, M, -125, -1.5f},
    {130, S, 0, M, 0, 1.7f},          {130, K, 0, M, 100},         {130, K, 0, M, -100},
    {130, D, -100, M, 0, 5.5f},       {130, S, 100, M, 0, 7.5f},   {130, D, 100, M, 100, 10.0f},
    {130, D, 100, M, -100, 15.0f},    {140, H, -100, M, 0},        {180, H, -100, M, -100},
    {180, H, 100, M, -100},           {180, D, 0, M, -100, 1.0f},  {180, D, 0, M, 0, 3.0f},
    {180, D, 0, M, 150, 5.0f},
};

// A column's x and wall heights as the level's formulas give them.
struct Column {
    float x, lower, upper;
};

// The argument is in radians at 0.05 a column, so one wave takes about 126 columns and a level of
// 200 holds a little over one and a half.
float waveAt(int column) {
    constexpr float waveStep = 0.05f;
    return std::sin(float(column) * waveStep);
}

// The level counts from 0. In the second level both walls ride on the same wave, which keeps them
// 400 apart; in the first only the floor waves, while the ceiling falls by 1.2 a column.
Column columnOf(int level, int column) {
    constexpr float columnWidth = 50.0f;
    constexpr float firstX = -650.0f;
    const float x = float(column) * columnWidth + firstX;
    if (level == 0) return {x, waveAt(column) * 50.0f - 200.0f, 400.0f - 1.2f * float(column)};
    return {x, waveAt(column) * 150.0f - 100.0f, waveAt(column) * 150.0f + 300.0f};
}

// Recomputes each virus from its row alone. Row 5 of the first level, for example: column 40 has x
// = 1350, so the virus stands at 1400; the middle there is 98.73, less 80 gives 18.73; and the
// angle 2.3 at speed 300 gives vx = -199.9 and vy = 223.7.
TEST_F(BuiltLevels, everyVirusOfBothTablesHasItsKindPlaceAndHeading) {
    constexpr float drifterSpeed = 300.0f;
    constexpr float spinnerSpeed = 200.0f;
    constexpr float placeSlack = 0.01f;
    constexpr float speedSlack = 0.01f;
    struct Table {
        const VirusRow* rows;
        int count;
    };
    const Table tables[levelCount] = {{firstLevelViruses, int(std::size(firstLevelViruses))},
                                      {secondLevelViruses, int(std::size(secondLevelViruses))}};
    for (int l = 0; l < levelCount; l++) {
        const Level& level = levels[l];
        // Must stop the test on a mismatch: the loop below runs over the rows, and with fewer
        // viruses than rows it would ask for viruses the level does not have.
        ASSERT_EQ(level.virusCount, tables[l].count) << "level " << l + 1;
        for (int i = 0; i < tables[l].count; i++) {
            const VirusRow& row = tables[l].rows[i];
            SCOPED_TRACE(testing::Message() << "level " << l + 1 << " virus #" << i + 1);
            const Column c = columnOf(l, row.column);
            const float middle = (c.lower + c.upper) / 2.0f;
            const float base = row.from == From::Middle ? middle : row.from == From::Lower ? c.lower : c.upper;
            const Virus& virus = level.virusAt(i);
            EXPECT_EQ(virus.kind, row.kind);
            EXPECT_NEAR(virus.x, c.x + row.dx, placeSlack);
            EXPECT_NEAR(virus.y, base + row.dy, placeSlack);
            // Stays zero for Stalkers, Barriers and Hoppers, so both velocity components are
            // expected to be zero even though the cosine of their default angle is 1.
            float speed = 0.0f;
            if (row.kind == VirusKind::Drifter) speed = drifterSpeed;
            if (row.kind == VirusKind::Spinner) speed = spinnerSpeed;
            EXPECT_NEAR(virus.vx, std::cos(row.angle) * speed, speedSlack);
            EXPECT_NEAR(virus.vy, std::sin(row.angle) * speed, speedSlack);
        }
    }
}

// Nothing checks a placement against the walls: this Drifter starts inside the wall margin.
TEST_F(BuiltLevels, aVirusMayStartWithinTheWallMargin) {
    // Row 8 of the second table: it is placed from column 40 but its offset of 50 puts it exactly
    // on column 41, hence the wall point looked up next.
    const Virus& virus = levels[1].virusAt(7);
    const WallPoint& below = levels[1].lowerWall[41];
    EXPECT_EQ(below.x, 1400.0f);
    EXPECT_NEAR(below.y, 33.10f, closeEnough);
    EXPECT_NEAR(virus.y - below.y, 23.3f, 0.01f);
    // The floor here is the mean of columns 41 and 42 plus the margin, (33.10 + 29.48) / 2 + 37.5
    // = 68.79, while the virus starts at 56.39.
    EXPECT_LT(virus.y, levels[1].floorAt(virus.x));
}

TEST_F(BuiltLevels, orbsLieInTheMiddleOfEveryFourthColumnPlusTheSecondLevelsCluster) {
    // Column 0 of the first level has its walls at -200 and 400, so the middle is 100.
    EXPECT_EQ(levels[0].orbAt(0).x, -650.0f);
    EXPECT_EQ(levels[0].orbAt(0).y, 100.0f);
    EXPECT_EQ(levels[0].orbAt(49).x, 9150.0f);  // column 196

    struct Case {
        int index;
        float x, y;
    };
    // Orb 27 is the regular one of column 108 (27 * 4), at x = 4750. Orbs 28 to 31 are the extra
    // four, 60 above, below, left and right of it. Orb 32 is regular again, at column 112, so from
    // there on the column is (index - 4) * 4.
    const Case cluster[] = {
        {27, 4750, -15.91f}, {28, 4750, 44.09f},   {29, 4750, -75.91f},
        {30, 4690, -15.91f}, {31, 4810, -15.91f},  {32, 4950, 5.31f},
    };
    for (const Case& c : cluster) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(levels[1].orbAt(c.index).x, c.x);
        EXPECT_NEAR(levels[1].orbAt(c.index).y, c.y, closeEnough);
    }
    EXPECT_EQ(levels[1].orbAt(26).x, 4550.0f);  // column 104
    // (53 - 4) * 4 = 196, the same last column as in the first level.
    EXPECT_EQ(levels[1].orbAt(53).x, 9150.0f);
}

TEST_F(BuiltLevels, meshFollowsTheWalls) {
    for (const Level& level : levels) {
        for (int c = 0; c < level.columnCount; c++) {
            // Vertices are stored column by column, meshRows to a column, from the lower wall up
            // to the upper one. The comparisons are exact because the mesh must carry the walls'
            // own values unchanged.
            const MeshVertex& bottom = level.mesh[c * meshRows];
            const MeshVertex& top = level.mesh[c * meshRows + meshRows - 1];
            ASSERT_EQ(bottom.x, level.lowerWall[c].x) << c;
            ASSERT_EQ(bottom.y, level.lowerWall[c].y) << c;
            ASSERT_EQ(top.y, level.upperWall[c].y) << c;
        }
    }
    EXPECT_NEAR(levels[0].mesh[4].z, -6.77f, closeEnough);
    EXPECT_NEAR(levels[0].mesh[5].z, -6.77f, closeEnough);
}

// Wall x values are multiples of 50 and many bodies start exactly on one: every such query
// must end, on the segment that starts at the point.
TEST_F(BuiltLevels, wallQueriesEndAtEveryWallPoint) {
    for (const Level& level : levels) {
        for (int b = 0; b < level.columnCount; b++) {
            // The last point has no segment to its right, so it falls back to the one that ends
            // there: for column 199, lo is 198.
            int lo = b < level.columnCount - 1 ? b : b - 1;
            // Kept as mean first, margin second, because the exact comparison allows no difference
            // in rounding.
            float floorY = (level.lowerWall[lo].y + level.lowerWall[lo + 1].y) / 2.0f + 37.5f;
            float ceilingY = (level.upperWall[lo].y + level.upperWall[lo + 1].y) / 2.0f - 37.5f;
            ASSERT_EQ(level.floorAt(level.lowerWall[b].x), floorY) << b;
            ASSERT_EQ(level.ceilingAt(level.upperWall[b].x), ceilingY) << b;
            // Halfway along a segment the bound must be the same as at its left point, since
            // nothing is interpolated. For the last column this x lies beyond the wall and still
            // gets the last segment.
            ASSERT_EQ(level.floorAt(level.lowerWall[b].x + 25.0f), floorY) << b;
        }
    }
}

// The virus tables' order decides which draw each Drifter and Stalker receives.
TEST(LevelBuild, drawsFallToTheVirusesInOrderOfConstruction) {
    // The state has to be taken before the build, which is why this test builds for itself instead
    // of using the fixture.
    uint32_t before = gameRandomState();
    buildLevels(wallTexture);
    uint32_t after = gameRandomState();

    // Winds the generator back so that the loop below repeats the build's draws one by one. It
    // works only if the loop visits levels and viruses in the order they were built.
    setGameRandomState(before);
    int draws = 0;
    for (const Level& level : levels) {
        for (int i = 0; i < level.virusCount; i++) {
            const Virus& virus = level.virusAt(i);
            // The subtraction yields the level's index only because the loop variable is a
            // reference into the array; a copy would have an unrelated address.
            SCOPED_TRACE(testing::Message() << "level " << (&level - levels) + 1 << " virus #" << i + 1);
            if (virus.kind == VirusKind::Drifter) {
                // A draw of 8 means no spin, and a draw of 16 gives (16 - 8) * 25 = 200. The macro
                // evaluates its arguments once, so a single draw is used even when the check
                // fails.
                EXPECT_EQ(virus.spinRate, float((gameRandomBelow(17) - 8) * 25));
                draws++;
            } else if (virus.kind == VirusKind::Stalker) {
                EXPECT_EQ(virus.keepDistance, float(gameRandomBelow(100) + 300));
                draws++;
            }
        }
    }
    EXPECT_EQ(draws, 11 + 2 + 15 + 4);
    // Equal end states show that the build drew for nothing else: one more draw, say for a
    // Spinner, would leave the build's state ahead of the replay's.
    EXPECT_EQ(gameRandomState(), after);
}

// The virus counts of both levels, stored back to back. These sizes must follow the tables,
// because the copying loops below do not check them.
constexpr int storedViruses = 28 + 37;
Virus firstBuild[storedViruses];
Orb firstOrbs[50 + 54];

TEST(LevelBuild, rebuildRestoresPositionsAndStatesWithNewDraws) {
    buildLevels(wallTexture);
    int v = 0;
    int o = 0;
    for (const Level& level : levels) {
        // Copied by value, because the play below changes the shared viruses and orbs in place.
        for (int i = 0; i < level.virusCount; i++) firstBuild[v++] = level.virusAt(i);
        for (int i = 0; i < level.orbCount; i++) firstOrbs[o++] = level.orbAt(i);
    }

    // Play on a copy of level 1: it shares the orbs and viruses with the built record.
    levelIndex = 0;
    currentLevel = copyLevel(0);
    // These three lines reach the built level through the shared arrays, so the rebuild has to
    // undo them; the two after them touch only the copy's own fields.
    currentLevel.orbAt(3).pickUp(0, 0);
    currentLevel.virusAt(0).activate();
    currentLevel.virusAt(0).x += 500;
    currentLevel.virusesLeft = 3;
    currentLevel.cameraX = 1234;

    buildLevels(wallTexture + 1);
    EXPECT_EQ(currentLevel.cameraX, 1234.0f);  // building leaves the played copy alone
    EXPECT_EQ(currentLevel.virusesLeft, 3);
    EXPECT_EQ(levels[0].virusesLeft, 14);
    EXPECT_EQ(levels[1].wallTexture, wallTexture + 1);

    int differentDraws = 0;
    // Both indices run on across the levels, as they did when the first build was stored, so they
    // restart once here and not for each level.
    v = 0;
    o = 0;
    for (const Level& level : levels) {
        for (int i = 0; i < level.virusCount; i++, v++) {
            const Virus& virus = level.virusAt(i);
            EXPECT_EQ(virus.x, firstBuild[v].x) << v;
            EXPECT_EQ(virus.y, firstBuild[v].y) << v;
            EXPECT_TRUE(virus.isDormant()) << v;
            // spinRate is what a Drifter draws and keepDistance what a Stalker draws; a virus
            // counts once if either changed.
            if (virus.spinRate != firstBuild[v].spinRate || virus.keepDistance != firstBuild[v].keepDistance)
                differentDraws++;
        }
        for (int i = 0; i < level.orbCount; i++, o++) {
            EXPECT_EQ(level.orbAt(i).x, firstOrbs[o].x) << o;
            EXPECT_EQ(level.orbAt(i).y, firstOrbs[o].y) << o;
            EXPECT_TRUE(level.orbAt(i).isLoose()) << o;
        }
    }
    // A single virus may well draw its old value again, one Drifter in 17 or so, so only some
    // difference is asked for. It would fail if each build started the generator from the same
    // state.
    EXPECT_GT(differentDraws, 0);
}

}  // namespace
