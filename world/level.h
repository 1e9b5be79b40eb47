// level.h -- one level's world: wall polylines, orbs, viruses, camera and tunnel mesh
#pragma once

#include <cstdint>

// A level only refers to its orbs and viruses; the game's rules give them their shape.
struct Orb;
struct Virus;

struct WallPoint {
    float x;
    float y;  // grows upward
};

struct MeshVertex {
    float x;
    float y;
    float z;
};

constexpr int meshRows = 10;                            // vertices per wall column, lower wall to upper
constexpr int meshColumnRoom = 1000;                    // most columns a level can have
constexpr int meshVertexRoom = meshColumnRoom * meshRows;

constexpr float wallMargin = 37.5f;         // how far a body keeps from either wall
constexpr float playerLeftInset = 150.0f;   // the craft's leftmost x, from the first wall point
constexpr float playerRightInset = 100.0f;  // the craft's rightmost x, from the last wall point

// The segment that holds x: the index of its left point, the last point not right of x, kept
// between the first segment and the last. The same as a bisection would find, an x exactly on an
// interior point taking the segment that starts there and a NaN the last one; but the builders
// space a wall's points evenly, so a guess from its two ends is a point off at most, and the
// walks from there make it exact for any ascending wall. In the header with the queries below:
// the world step asks them twice for every body.
inline int32_t wallSegmentAt(const WallPoint* wall, int32_t count, float x) {
    const int32_t last = count - 2;
    const float across = (x - wall[0].x) / (wall[count - 1].x - wall[0].x) * float(count - 1);
    int32_t segment = across >= 1.0f ? (across < float(last) ? int32_t(across) : last) : 0;  // a NaN guesses 0
    while (segment < last && !(x < wall[segment + 1].x)) segment++;
    while (segment > 0 && x < wall[segment].x) segment--;
    return segment;
}

// Mean y of the two points around x.
inline float wallBoundAt(const WallPoint* wall, int32_t count, float x) {
    const int32_t segment = wallSegmentAt(wall, count, x);
    return (wall[segment].y + wall[segment + 1].y) / 2.0f;
}

// A world position relative to the camera.
struct CameraOffset {
    float x;
    float y;
};

// Where the camera looks.
struct Camera {
    float x = 0.0f;
    float y = 0.0f;
};

// The camera after it followed the craft standing (dx, dy) from it, in a level whose camera
// scrolls right no farther than maxX.
Camera cameraFollowing(Camera camera, float maxX, float dx, float dy);

// A level refers to its walls, orbs and viruses but does not own them: they are the builders'
// storage, so a copy of a level shares them with the original. Counts, camera and mesh are
// the copy's own.
struct Level {
    int32_t virusCount = 0;
    int32_t virusesLeft = 0;    // killable viruses not yet destroyed; 0 wins the level
    int32_t killableCount = 0;  // viruses that are not Barriers; fixed once setViruses ran
    int32_t orbCount = 0;
    float cameraX = 0.0f;
    float cameraY = 0.0f;
    int32_t columnCount = 0;               // points in each wall, 2 to meshColumnRoom
    WallPoint* lowerWall = nullptr;        // x strictly ascending
    WallPoint* upperWall = nullptr;        // point i shares its x with lowerWall[i]
    Orb* orbs = nullptr;
    Virus* viruses = nullptr;
    MeshVertex mesh[meshVertexRoom] = {};  // column c, row r at c * meshRows + r
    uint32_t wallTexture = 0;              // OpenGL texture name of the tunnel surface

    Level() = default;
    // Stores the walls and orbs, puts the camera at the origin and computes the mesh.
    Level(int32_t columnCount, WallPoint* lowerWall, WallPoint* upperWall, int32_t orbCount, Orb* orbs,
          uint32_t wallTexture);

    // Refers to the viruses, of which `killable` are not Barriers: virusesLeft and killableCount.
    void setViruses(int32_t count, Virus* viruses, int32_t killable);

    // No range test: callers loop over orbCount and virusCount. Defined in game/orb.h and
    // game/virus.h, where an orb and a virus are whole types.
    inline Orb& orbAt(int i) const;
    inline Virus& virusAt(int i) const;

    // Lowest and highest y a body may have at x.
    float floorAt(float x) const { return wallBoundAt(lowerWall, columnCount, x) + wallMargin; }
    float ceilingAt(float x) const { return wallBoundAt(upperWall, columnCount, x) - wallMargin; }
    float playerMinX() const { return lowerWall[0].x + playerLeftInset; }
    float playerMaxX() const { return lowerWall[columnCount - 1].x - playerRightInset; }
    float cameraMaxX() const;

    CameraOffset toCamera(float x, float y) const { return {x - cameraX, y - cameraY}; }
    // Scrolls the camera when the craft, at (dx, dy) from it, leaves the dead zone.
    void followPlayer(float dx, float dy);
};

constexpr int levelCount = 2;
extern Level levels[levelCount];  // the two built levels; rebuilt at start and after every game over
extern Level currentLevel;        // the level being played: a copy of levels[levelIndex]
extern int levelIndex;            // 0 or 1; kept by the game flow

// A copy of levels[index] (index 0 or 1). Copies the whole mesh: only for level changes.
Level copyLevel(int index);
