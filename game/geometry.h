// geometry.h -- where a body lies from a point, with the one rule for a body sitting on it
//
// A Stalker's retreat, a Hopper's aim, a virus pushed off the craft and an orb placed behind
// its leader all divide by the distance between a body and a point. When that distance comes
// out exactly 0 there is no direction to divide by, so the body is taken to lie one unit to
// the right of the point: offset (1, 0), length 1. Placements then leave the body at the wanted
// distance on the point's right, aims get a defined direction, and nothing becomes NaN.
#pragma once

#include <cmath>

struct Offset {
    float dx;      // body x - point x
    float dy;      // body y - point y
    float length;  // sqrt(dx * dx + dy * dy), never 0
};

inline Offset offsetFrom(float pointX, float pointY, float bodyX, float bodyY) {
    Offset offset{bodyX - pointX, bodyY - pointY, 0.0f};
    offset.length = std::sqrt(offset.dx * offset.dx + offset.dy * offset.dy);
    if (offset.length == 0.0f) offset = {1.0f, 0.0f, 1.0f};
    return offset;
}

// The point as seen from the body, the other way round: point - body. A body on the point sees
// it, by the same rule, one unit to its left.
inline Offset offsetToward(float bodyX, float bodyY, float pointX, float pointY) {
    Offset offset{pointX - bodyX, pointY - bodyY, 0.0f};
    offset.length = std::sqrt(offset.dx * offset.dx + offset.dy * offset.dy);
    if (offset.length == 0.0f) offset = {-1.0f, 0.0f, 1.0f};
    return offset;
}

// Puts (x, y) exactly `distance` from the point, on the line from the point through (x, y).
inline void placeAtDistance(float& x, float& y, float pointX, float pointY, float distance) {
    const Offset offset = offsetFrom(pointX, pointY, x, y);
    const float k = distance / offset.length;
    x = pointX + offset.dx * k;
    y = pointY + offset.dy * k;
}

// Whether the point (px, py) touches a body at (x, y) of the given radius: strictly inside.
inline bool withinRadius(float px, float py, float x, float y, float radius) {
    const float dx = px - x;
    const float dy = py - y;
    return std::sqrt(dx * dx + dy * dy) < radius;
}
