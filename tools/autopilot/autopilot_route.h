// autopilot_route.h -- how far the craft is from where it wants to be, the long way round the Barriers
#pragma once

#include <vector>

#include "game/virus.h"

// Path lengths to a goal over a grid that covers the tunnel around the camera. Cells outside
// the walls or too near a Barrier are closed; climbing costs more than falling, as the craft
// rises only by strokes.
class RouteField {
public:
    static constexpr float cell = 10.0f;

    // Goal: the cells nearest (goalX, goalY); a goalX at or past the grid's right edge means
    // "as far right as the grid goes".
    void build(float cameraX, float goalX, float goalY);

    // Path length from (x, y) to the goal, interpolated; outside the grid or in a closed cell it
    // grows with the distance to the grid's nearest open cell.
    float distanceFrom(float x, float y) const;

    bool isOpen(float x, float y) const;
    bool covers(float x) const { return x >= left_ && x <= left_ + float(columns_ - 1) * cell; }
    float goalX() const { return goalX_; }
    float goalY() const { return goalY_; }

private:
    int index(int column, int row) const { return row * columns_ + column; }
    float cellValue(int column, int row) const;

    float left_ = 0.0f;
    float bottom_ = 0.0f;
    int columns_ = 0;
    int rows_ = 0;
    float goalX_ = 0.0f;
    float goalY_ = 0.0f;
    std::vector<unsigned char> open_;
    std::vector<float> distance_;
};

// Room a Barrier needs around its centre for the craft to pass: its hit radius and a margin.
constexpr float barrierPassMargin = 6.0f;
constexpr float barrierClearance = barrierRadius + barrierPassMargin;
