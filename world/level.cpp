// level.cpp -- the level record: construction, camera limit and follow; the wall queries are inline in level.h
#include "world/level.h"

#include "world/tunnel.h"

constexpr float cameraRightInset = 600.0f;  // camera's scroll limit, from the last wall point

// Dead zone around the camera: the craft may stand this far from it before the view scrolls.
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

void Level::setViruses(int32_t count, Virus* viruses, int32_t killable) {
    virusCount = count;
    this->viruses = viruses;
    killableCount = killable;
    virusesLeft = killable;
}

float Level::cameraMaxX() const { return lowerWall[columnCount - 1].x - cameraRightInset; }

// The limits are tested before the step and nothing is clamped, so one step may carry the
// camera past a limit; it then stops scrolling that way.
Camera cameraFollowing(Camera camera, float maxX, float dx, float dy) {
    if (dx > followRight && maxX > camera.x)
        camera.x += dx - followRight;
    else if (dx < followLeft && camera.x > 0.0f)
        camera.x += dx - followLeft;

    if (dy > followUp)
        camera.y += dy - followUp;
    else if (dy < followDown)
        camera.y += dy - followDown;
    return camera;
}

void Level::followPlayer(float dx, float dy) {
    const Camera followed = cameraFollowing({cameraX, cameraY}, cameraMaxX(), dx, dy);
    cameraX = followed.x;
    cameraY = followed.y;
}

Level copyLevel(int index) { return levels[index]; }
