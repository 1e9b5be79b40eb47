// level.cpp -- the level record: construction, camera limit and follow; the wall queries are inline in level.h
#include "world/level.h"

#include "world/tunnel.h"

constexpr float cameraRightInset = 600.0f;  // camera's scroll limit, from the last wall point

// Dead zone around the camera: the player may stand this far from it before the view scrolls.
constexpr float followRight = 120.0f;
constexpr float followLeft = -240.0f;
constexpr float followUp = 180.0f;
constexpr float followDown = -180.0f;

Level levels[levelCount];
Level currentLevel;
int levelIndex = 0;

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
