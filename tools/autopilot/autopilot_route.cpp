// autopilot_route.cpp -- a Dijkstra distance field over the tunnel, rebuilt as the camera and the goal move
#include "tools/autopilot/autopilot_route.h"

#include <algorithm>
#include <cmath>
#include <queue>

#include "game/virus.h"
#include "world/level.h"

constexpr float behindCamera = 600.0f;  // the grid starts this far left of the camera ...
constexpr float aheadOfCamera = 1100.0f;  // ... and ends this far right of it
constexpr float lowestY = -360.0f;
constexpr float highestY = 560.0f;
constexpr float climbCost = 1.6f;       // a unit upward costs this much more than a unit across
constexpr float nearBarrierCost = 2.5f; // extra cost per unit inside the margin of a Barrier
constexpr float nearBarrierMargin = 40.0f;
constexpr float unreachable = 1e7f;
constexpr float closedPenalty = 300.0f;

void RouteField::build(float cameraX, float goalX, float goalY) {
    left_ = std::floor((cameraX - behindCamera) / cell) * cell;
    bottom_ = lowestY;
    columns_ = int((behindCamera + aheadOfCamera) / cell);
    rows_ = int((highestY - lowestY) / cell);
    goalX_ = goalX;
    goalY_ = goalY;
    open_.assign(size_t(columns_ * rows_), 0);
    distance_.assign(size_t(columns_ * rows_), unreachable);
    std::vector<float> extra(size_t(columns_ * rows_), 0.0f);

    for (int c = 0; c < columns_; c++) {
        float x = left_ + float(c) * cell;
        float floor = currentLevel.floorAt(x);
        float ceiling = currentLevel.ceilingAt(x);
        for (int r = 0; r < rows_; r++) {
            float y = bottom_ + float(r) * cell;
            if (y < floor - cell || y > ceiling + cell) continue;  // a row beyond each wall, for interpolation
            bool open = true;
            float penalty = 0.0f;
            for (int i = 0; i < currentLevel.virusCount; i++) {
                const Virus& virus = currentLevel.virusAt(i);
                if (virus.kind != VirusKind::Barrier || virus.isDead()) continue;
                float d = std::hypot(virus.x - x, virus.y - y);
                if (d < barrierClearance) open = false;
                else if (d < barrierClearance + nearBarrierMargin)
                    penalty += (barrierClearance + nearBarrierMargin - d) * nearBarrierCost / nearBarrierMargin;
            }
            open_[size_t(index(c, r))] = open;
            extra[size_t(index(c, r))] = penalty;
        }
    }

    using Entry = std::pair<float, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> frontier;
    bool farRight = goalX >= left_ + float(columns_ - 1) * cell;
    if (farRight) {
        for (int r = 0; r < rows_; r++)
            if (open_[size_t(index(columns_ - 1, r))]) {
                distance_[size_t(index(columns_ - 1, r))] = 0.0f;
                frontier.push({0.0f, index(columns_ - 1, r)});
            }
    } else {
        // The open cell nearest the goal, so that a goal inside a Barrier's margin still pulls.
        int best = -1;
        float bestDistance = unreachable;
        for (int c = 0; c < columns_; c++)
            for (int r = 0; r < rows_; r++) {
                if (!open_[size_t(index(c, r))]) continue;
                float d = std::hypot(left_ + float(c) * cell - goalX, bottom_ + float(r) * cell - goalY);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = index(c, r);
                }
            }
        if (best >= 0) {
            distance_[size_t(best)] = bestDistance;
            frontier.push({bestDistance, best});
        }
    }

    const int steps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    while (!frontier.empty()) {
        auto [d, at] = frontier.top();
        frontier.pop();
        if (d > distance_[size_t(at)]) continue;
        int c = at % columns_;
        int r = at / columns_;
        for (const auto& step : steps) {
            int nc = c + step[0];
            int nr = r + step[1];
            if (nc < 0 || nc >= columns_ || nr < 0 || nr >= rows_) continue;
            int next = index(nc, nr);
            if (!open_[size_t(next)]) continue;
            // The field runs from the goal outward, so a step down here is a climb for the craft.
            float across = cell * float(std::abs(step[0]));
            float vertical = cell * float(std::abs(step[1]));
            if (step[1] < 0) vertical *= climbCost;
            float length = std::sqrt(across * across + vertical * vertical) + extra[size_t(next)] * cell;
            if (d + length < distance_[size_t(next)]) {
                distance_[size_t(next)] = d + length;
                frontier.push({d + length, next});
            }
        }
    }
}

float RouteField::cellValue(int column, int row) const {
    column = std::max(0, std::min(columns_ - 1, column));
    row = std::max(0, std::min(rows_ - 1, row));
    return distance_[size_t(index(column, row))];
}

bool RouteField::isOpen(float x, float y) const {
    int c = int(std::lround((x - left_) / cell));
    int r = int(std::lround((y - bottom_) / cell));
    if (c < 0 || c >= columns_ || r < 0 || r >= rows_) return false;
    return open_[size_t(index(c, r))] != 0;
}

float RouteField::distanceFrom(float x, float y) const {
    // The craft is held between the walls, so a point beyond one counts as on it.
    y = std::fmax(currentLevel.floorAt(x), std::fmin(currentLevel.ceilingAt(x), y));
    float fc = (x - left_) / cell;
    float fr = (y - bottom_) / cell;
    int c = int(std::floor(fc));
    int r = int(std::floor(fr));
    float tx = fc - float(c);
    float ty = fr - float(r);
    float corners[4] = {cellValue(c, r), cellValue(c + 1, r), cellValue(c, r + 1), cellValue(c + 1, r + 1)};
    // Closed corners take the worst open neighbour plus a penalty, so the value still slopes.
    float worstOpen = 0.0f;
    bool anyOpen = false;
    for (float v : corners)
        if (v < unreachable) {
            worstOpen = std::max(worstOpen, v);
            anyOpen = true;
        }
    if (!anyOpen) return unreachable;
    for (float& v : corners)
        if (v >= unreachable) v = worstOpen + closedPenalty;
    float bottom = corners[0] * (1 - tx) + corners[1] * tx;
    float top = corners[2] * (1 - tx) + corners[3] * tx;
    return bottom * (1 - ty) + top * ty;
}
