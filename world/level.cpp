// level.cpp -- the level record: construction, wall queries, player limits and camera follow
#include "world/level.h"

#include "world/tunnel.h"

constexpr float wallMargin = 37.5f;         // how far a body keeps from either wall
constexpr float playerLeftInset = 150.0f;   // player's leftmost x, from the first wall point
constexpr float playerRightInset = 100.0f;  // player's rightmost x, from the last wall point
constexpr float cameraRightInset = 600.0f;  // camera's scroll limit, from the last wall point

// Dead zone around the camera: the player may stand this far from it before the view scrolls.
constexpr float followRight = 120.0f;
constexpr float followLeft = -240.0f;
constexpr float followUp = 180.0f;
constexpr float followDown = -180.0f;

Level levels[levelCount];
Level currentLevel;
int levelIndex = 0;

// Mean y of the two neighbouring points around x, found by bisection. An x that is not below
// the point it meets goes right of it, so x exactly on an interior point uses the segment that
// starts there, and a NaN walks to the last segment: the search ends for every x.
static float wallBoundAt(const WallPoint* wall, int32_t count, float x) {
    int32_t lo = 0;
    int32_t hi = count - 1;
    while (hi - lo > 1) {
        int32_t mid = (lo + hi) / 2;
        if (x < wall[mid].x)
            hi = mid;
        else
            lo = mid;
    }
    return (wall[lo].y + wall[hi].y) / 2.0f;
}

Level::Level(int32_t columnCount, WallPoint* lowerWall, WallPoint* upperWall, int32_t orbCount, Orb* orbs,
             uint32_t wallTexture)
    : orbCount(orbCount),
      columnCount(columnCount),
      lowerWall(lowerWall),
      upperWall(upperWall),
      orbs(orbs),
      wallTexture(wallTexture) {
    buildTunnelMesh(*this);
}

void Level::setViruses(int32_t count, Virus* viruses) {
    virusCount = count;
    this->viruses = viruses;
    int32_t killable = 0;
    for (int32_t i = 0; i < count; i++)
        if (viruses[i].kind != VirusKind::Barrier) killable++;
    killableCount = killable;
    virusesLeft = killable;
}

float Level::floorAt(float x) const { return wallBoundAt(lowerWall, columnCount, x) + wallMargin; }

float Level::ceilingAt(float x) const { return wallBoundAt(upperWall, columnCount, x) - wallMargin; }

float Level::playerMinX() const { return lowerWall[0].x + playerLeftInset; }

float Level::playerMaxX() const { return lowerWall[columnCount - 1].x - playerRightInset; }

float Level::cameraMaxX() const { return lowerWall[columnCount - 1].x - cameraRightInset; }

// The limits are tested before the step and nothing is clamped, so one step may carry the
// camera past a limit; it then stops scrolling that way.
void Level::followPlayer(float dx, float dy) {
    if (dx > followRight && cameraMaxX() > cameraX)
        cameraX += dx - followRight;
    else if (dx < followLeft && cameraX > 0.0f)
        cameraX += dx - followLeft;

    if (dy > followUp)
        cameraY += dy - followUp;
    else if (dy < followDown)
        cameraY += dy - followDown;
}

Level copyLevel(int index) { return levels[index]; }
