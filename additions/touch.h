// touch.h -- the mouse and fingers on the additions' floor: the screens' keys pressed, and the touch controls of play
//
// A click or a tap on a screen's target (additions/screen_targets.h) taps its key. In play, once
// a finger has touched the window, controls stand over the picture: a stick at the left that
// steers (A, D), and at the right the stroke (W), the brake (S), the throw (Space) and the pause
// (P), each holding its key while a finger is on it. They and the drawn targets go when a key or
// a controller is used. What the pointer does to the keys is reported, for the host to hold and
// let go as it does a controller's; nothing here touches the key table. In classic nothing at all.
#pragma once

#include <cstdint>

#include "additions/additions.h"
#include "platform/platform.h"

// A point of the 640 x 480 frame from its top left, as the pictures measure it.
struct FramePoint {
    float x;
    float y;
};

// Where a point of the window's client area lies on the frame: the view spans the whole client
// area (app/window.cpp's resizeView), however the window is shaped. Off the frame for an empty one.
FramePoint framePointOf(float clientX, float clientY, int clientWidth, int clientHeight);

// A finger or the mouse, at a point of the frame: PointerDown, PointerMove or PointerUp.
void pointerInput(EventType type, int64_t pointer, bool touch, FramePoint at);
void keysOrPadUsed();  // a key or a controller went down: the controls and drawn targets go
// After every frame pass: a finger holds a control's key only while the controls stand (in play,
// paused too) and it is on the control.
void pointerAfterFrame();
void pointerForNewWindow();  // a press begun over the old window's screen taps nothing
void pointerFocusLost();     // every finger lets go: one lifted meanwhile may never say so

bool takePointerKey(PointerKey& change);  // additions/additions.h

bool touchControlsShown();  // in play, once a finger touched, until a key or controller
bool drawnTargetsShown();   // the screens' drawn targets: once the pointer pressed, until a key or controller

// The controls in play, or the drawn targets of the screen up, over the finished picture in the
// frame's own view, as the overlays are: the model-view is left as it was found.
void drawPointerShapes();

// The controls' places in the frame, as the drawing and the tests read them.
enum class TouchControl : uint8_t { Stick, Stroke, Brake, Throw, Pause, Count };
struct TouchCircle {
    float x, y;  // the centre, from the frame's top left
    float radius;
};
TouchCircle touchControlCircle(TouchControl control);

void forgetPointers();  // a game started afresh in the same process: no finger, nothing shown
