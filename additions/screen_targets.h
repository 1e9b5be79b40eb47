// screen_targets.h -- where a click or a tap presses a screen's key: its caption, or a shape the additions draw
//
// Every key a screen answers has a place to press: where the screen's picture shows the key's
// caption, that caption; where it shows none (the switches N and U on most screens, F1 and Escape
// on some), a round target the additions draw while the pointer is in use (additions/touch.cpp).
#pragma once

#include <cstdint>
#include <span>

// The screens a pointer presses keys on: the design's six, play held still under "Paused", and the
// options screen, whose rows are pressed as themselves (additions/touch.cpp).
enum class TargetScreen : uint8_t { Menu, Help, Controls, GameOver, LevelCompleted, GameCompleted, Paused, Options, None };

// The screen up now: None in play that runs, where the touch controls stand instead.
TargetScreen targetScreenNow();

// A rectangle of the 640 x 480 frame measured from its top, as art/*.svg measures it.
struct FrameBox {
    float left, top, right, bottom;

    bool contains(float x, float y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// What stands where the key is pressed: the picture's own caption, or one of the additions' shapes.
enum class TargetLook : uint8_t { Caption, Sound, Music, Window, Quit };

struct ScreenTarget {
    TargetScreen screen;
    int key;
    TargetLook look;
    FrameBox box;
};

std::span<const ScreenTarget> screenTargets();  // the one table, screen by screen

// A finger is wider than the mouse's point: it takes the nearest target this far outside it too.
constexpr float fingerReach = 12.0f;

// The target of a screen at a frame point: the one the point is in or, for a finger, the nearest
// within fingerReach. The drawn ones count only while they are drawn. nullptr: none there.
const ScreenTarget* targetAt(TargetScreen screen, float x, float y, bool finger, bool drawnShown);
