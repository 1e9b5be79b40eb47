// levels.cpp -- the level builders: the two levels' wall formulas, orb rows and virus tables
#include "game/levels.h"

#include <cmath>
#include <iterator>

#include "game/orb.h"
#include "game/virus.h"
#include "world/level.h"

constexpr int builtColumns = 200;
constexpr float columnSpacing = 50.0f;
constexpr float firstColumnX = -650.0f;
constexpr float waveStep = 0.05f;  // radians of the wall wave per column
constexpr int orbEvery = 4;        // an orb in the middle of every fourth column

constexpr float firstWaveHeight = 50.0f;
constexpr float firstFloorBase = -200.0f;
constexpr float firstCeilingBase = 400.0f;
constexpr float firstCeilingFall = 1.2f;  // per column

constexpr float secondWaveHeight = 150.0f;
constexpr float secondFloorBase = -100.0f;
constexpr float secondCeilingBase = 300.0f;

constexpr int clusterColumn = 108;    // the second level's column with four extra orbs around it
constexpr float clusterSpread = 60.0f;

constexpr int clusterOrbs = 4;
static_assert(firstLevelOrbRoom == (builtColumns + orbEvery - 1) / orbEvery);
static_assert(secondLevelOrbRoom == firstLevelOrbRoom + clusterOrbs);
static_assert(builtColumns <= meshColumnRoom);

// What a placement's y offset is measured from.
enum class Anchor { Middle, Floor, Ceiling };

// One virus, placed relative to its column: x from midX, y from the anchor.
struct VirusPlacement {
    int column;
    VirusKind kind;
    float dx;
    Anchor anchor;
    float dy;
    float angle;  // direction of motion in radians; Drifter and Spinner only
};

using enum VirusKind;
using enum Anchor;

// In order of construction, which is the order of the random draws.
constexpr VirusPlacement firstLevelViruses[] = {
    {30, Drifter, -50, Middle, -10, 2.0933333f},
    {30, Barrier, 50, Middle, -80, 0},
    {30, Barrier, 50, Middle, -180, 0},
    {30, Barrier, 50, Ceiling, -80, 0},
    {40, Drifter, 50, Middle, -80, 2.3f},
    {40, Drifter, 50, Middle, -180, 4.3f},
    {40, Drifter, 50, Ceiling, -80, 6.66f},
    {60, Barrier, 0, Middle, -200, 0},
    {60, Barrier, 50, Middle, -100, 0},
    {60, Barrier, 100, Middle, -25, 0},
    {60, Barrier, 150, Middle, 50, 0},
    {60, Barrier, 280, Middle, 200, 0},
    {80, Drifter, 0, Middle, 0, 1.7f},
    {80, Barrier, -100, Middle, 0, 0},
    {80, Barrier, 0, Middle, -200, 0},
    {80, Barrier, 0, Middle, 200, 0},
    {80, Barrier, 100, Middle, 0, 0},
    {90, Drifter, -100, Middle, 0, 1.7f},
    {90, Drifter, 0, Middle, -200, 3.7f},
    {90, Drifter, 0, Middle, 200, 5.7f},
    {90, Drifter, 100, Middle, 0, 7.7f},
    {130, Drifter, -100, Middle, 0, 1.7f},
    {130, Drifter, 100, Middle, 0, 7.7f},
    {130, Barrier, 0, Middle, -150, 0},
    {130, Barrier, 0, Middle, 150, 0},
    {140, Stalker, -100, Middle, 0, 0},
    {180, Stalker, 0, Middle, -100, 0},
    {180, Spinner, 0, Middle, 100, 1.7f},
};

constexpr VirusPlacement secondLevelViruses[] = {
    {30, Stalker, 0, Middle, 0, 0},
    {30, Drifter, -100, Middle, 0, 24.9f},
    {30, Drifter, 100, Middle, 0, 8.5f},
    {30, Drifter, 200, Middle, 0, 31.0f},
    {30, Barrier, 0, Floor, 50, 0},
    {30, Barrier, 0, Ceiling, -50, 0},
    {40, Drifter, 50, Middle, -80, 2.3f},
    {40, Drifter, 50, Middle, -180, 4.3f},
    {40, Drifter, 50, Ceiling, -80, 6.66f},
    {60, Barrier, 0, Ceiling, -60, 0},
    {60, Barrier, 0, Ceiling, -150, 0},
    {60, Barrier, 0, Ceiling, -240, 0},
    {65, Barrier, 0, Floor, 60, 0},
    {65, Barrier, 0, Floor, 150, 0},
    {65, Barrier, 0, Floor, 240, 0},
    {65, Stalker, 0, Floor, 330, 0},
    {70, Barrier, 0, Ceiling, -60, 0},
    {70, Barrier, 0, Ceiling, -150, 0},
    {70, Barrier, 0, Ceiling, -240, 0},
    {75, Drifter, 0, Middle, 100, 2.5f},
    {75, Drifter, 0, Middle, 0, 3.0f},
    {75, Drifter, 0, Middle, -100, 3.5f},
    {90, Spinner, 0, Middle, 125, 1.5f},
    {90, Spinner, 0, Middle, -125, -1.5f},
    {130, Spinner, 0, Middle, 0, 1.7f},
    {130, Stalker, 0, Middle, 100, 0},
    {130, Stalker, 0, Middle, -100, 0},
    {130, Drifter, -100, Middle, 0, 5.5f},
    {130, Spinner, 100, Middle, 0, 7.5f},
    {130, Drifter, 100, Middle, 100, 10.0f},
    {130, Drifter, 100, Middle, -100, 15.0f},
    {140, Hopper, -100, Middle, 0, 0},
    {180, Hopper, -100, Middle, -100, 0},
    {180, Hopper, 100, Middle, -100, 0},
    {180, Drifter, 0, Middle, -100, 1.0f},
    {180, Drifter, 0, Middle, 0, 3.0f},
    {180, Drifter, 0, Middle, 150, 5.0f},
};
static_assert(std::size(firstLevelViruses) == firstLevelVirusRoom);
static_assert(std::size(secondLevelViruses) == secondLevelVirusRoom);

// The builder takes a column's rows as it passes the column, so a row out of column order, or
// past the last column, would be skipped.
template <size_t count>
constexpr bool inColumnOrder(const VirusPlacement (&table)[count]) {
    for (size_t i = 0; i < count; i++) {
        if (table[i].column < 0 || table[i].column >= builtColumns) return false;
        if (i > 0 && table[i].column < table[i - 1].column) return false;
    }
    return true;
}
static_assert(inColumnOrder(firstLevelViruses));
static_assert(inColumnOrder(secondLevelViruses));

// Reserved once for the whole run; the level records only point here.
static WallPoint firstLower[builtColumns];
static WallPoint firstUpper[builtColumns];
static Orb firstOrbs[firstLevelOrbRoom];
static Virus firstViruses[firstLevelVirusRoom];
static WallPoint secondLower[builtColumns];
static WallPoint secondUpper[builtColumns];
static Orb secondOrbs[secondLevelOrbRoom];
static Virus secondViruses[secondLevelVirusRoom];

// One level's storage and layout, everything a build needs besides the wall formula.
struct LevelPlan {
    Level& record;
    WallPoint* lower;
    WallPoint* upper;
    Orb* orbs;
    Virus* viruses;
    const VirusPlacement* placements;
    int placementCount;
    int clusterColumn;  // -1 for none
};

using WallFormula = void (*)(float wave, int column, float& floorY, float& ceilingY);

static void firstLevelWall(float wave, int column, float& floorY, float& ceilingY) {
    floorY = wave * firstWaveHeight + firstFloorBase;
    ceilingY = firstCeilingBase - firstCeilingFall * float(column);
}

static void secondLevelWall(float wave, int, float& floorY, float& ceilingY) {
    floorY = wave * secondWaveHeight + secondFloorBase;
    ceilingY = wave * secondWaveHeight + secondCeilingBase;
}

static Virus placeVirus(const VirusPlacement& placement, float midX, float midY, const WallPoint& lower,
                        const WallPoint& upper) {
    float anchorY = placement.anchor == Floor ? lower.y : placement.anchor == Ceiling ? upper.y : midY;
    float x = midX + placement.dx;
    float y = anchorY + placement.dy;
    bool angled = placement.kind == Drifter || placement.kind == Spinner;
    return angled ? Virus(placement.kind, x, y, placement.angle) : Virus(placement.kind, x, y);
}

static void buildLevel(const LevelPlan& plan, WallFormula wallFormula, uint32_t wallTexture) {
    int orbCount = 0;
    int virusCount = 0;
    for (int b = 0; b < builtColumns; b++) {
        float x = float(b) * columnSpacing + firstColumnX;
        float wave = std::sin(float(b) * waveStep);
        float floorY = 0.0f;
        float ceilingY = 0.0f;
        wallFormula(wave, b, floorY, ceilingY);
        WallPoint& lower = plan.lower[b];
        WallPoint& upper = plan.upper[b];
        lower = {x, floorY};
        upper = {x, ceilingY};
        float midX = (lower.x + upper.x) / 2.0f;
        float midY = (lower.y + upper.y) / 2.0f;

        if (b % orbEvery == 0) plan.orbs[orbCount++] = Orb(midX, midY);
        if (b == plan.clusterColumn) {
            plan.orbs[orbCount++] = Orb(midX, midY + clusterSpread);
            plan.orbs[orbCount++] = Orb(midX, midY - clusterSpread);
            plan.orbs[orbCount++] = Orb(midX - clusterSpread, midY);
            plan.orbs[orbCount++] = Orb(midX + clusterSpread, midY);
        }
        while (virusCount < plan.placementCount && plan.placements[virusCount].column == b) {
            plan.viruses[virusCount] = placeVirus(plan.placements[virusCount], midX, midY, lower, upper);
            virusCount++;
        }
    }
    plan.record = Level(builtColumns, plan.lower, plan.upper, orbCount, plan.orbs, wallTexture);
    plan.record.setViruses(virusCount, plan.viruses, countKillable(plan.viruses, virusCount));
}

// The first level is a narrowing tunnel with an undulating floor, the second one of constant
// height following one wave with orb clusters.
void buildLevels(uint32_t wallTexture) {
    buildLevel({levels[0], firstLower, firstUpper, firstOrbs, firstViruses, firstLevelViruses,
                firstLevelVirusRoom, -1},
               firstLevelWall, wallTexture);
    buildLevel({levels[1], secondLower, secondUpper, secondOrbs, secondViruses, secondLevelViruses,
                secondLevelVirusRoom, clusterColumn},
               secondLevelWall, wallTexture);
}
