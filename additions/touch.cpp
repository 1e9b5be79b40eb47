// touch.cpp -- fingers and the mouse: taps on the screens' targets, the touch controls, their shapes
#include "additions/touch.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

#include "additions/additions.h"
#include "additions/extras.h"
#include "additions/options.h"
#include "additions/pause.h"
#include "additions/screen_targets.h"
#include "flow/frame.h"
#include "flow/states.h"
#include "platform/keys.h"
#include "platform/pad_mapping.h"

// ---- sizes, for thumbs ----

// The frame is smallest on a phone held in landscape: its 480 units then share the height of the
// shortest phones in use, 320 CSS pixels, with the page's line of keys, about 290 pixels for 480
// units. A CSS pixel is 0.26 mm, so a unit is at least 0.16 mm there.
constexpr float smallestUnitMm = 0.16f;
constexpr float thumbMm = 9.0f;  // what a thumb hits without looking
constexpr float thumbUnits = thumbMm / smallestUnitMm;
// The buttons a thumb goes to all the time: 72 units, 11.5 mm where the frame is smallest, so
// that a thumb a little off still lands on them.
constexpr float buttonRadius = 36.0f;
// The pause is pressed seldom and stands in a corner, away from play: the least a thumb needs.
constexpr float pauseRadius = thumbUnits / 2.0f;
// The stick's ring: a thumb's sweep of 20 mm at the smallest. A share of its radius is its
// travel, as a controller's stick has (platform/pad_mapping.h): it holds a side past a third and
// lets go inside a quarter, 4 mm and 2.5 mm from the middle.
constexpr float stickRadius = 64.0f;
constexpr float knobRadius = 28.0f;
constexpr float knobMm = 7.0f;  // what the thumb rests on while it steers: most of a thumb
static_assert(2.0f * buttonRadius >= thumbUnits && 2.0f * pauseRadius >= thumbUnits &&
                  2.0f * knobRadius >= knobMm / smallestUnitMm,
              "every control a thumb's width, the knob nearly");
// A thumb lands near a control rather than on it: the stick takes a finger half its radius
// outside the ring, a button a quarter of its own.
constexpr float stickReach = stickRadius * 1.5f;
constexpr float buttonReachShare = 1.25f;

// Left thumb on the stick, right thumb on the buttons, above the HUD's bars (the lowest 32
// units): the stroke, used most, over the brake, the throw to the left of both, the pause in
// the top right corner.
constexpr TouchCircle controls[] = {
    {96, 344, stickRadius},      // Stick
    {580, 300, buttonRadius},    // Stroke
    {580, 396, buttonRadius},    // Brake
    {496, 360, buttonRadius},    // Throw
    {604, 36, pauseRadius},      // Pause
};
static_assert(std::size(controls) == size_t(TouchControl::Count));
constexpr int controlKeys[] = {noKey, keyW, keyS, keySpace, keyP};  // the stick's key is its side's

TouchCircle touchControlCircle(TouchControl control) { return controls[int(control)]; }

FramePoint framePointOf(float clientX, float clientY, int clientWidth, int clientHeight) {
    if (clientWidth <= 0 || clientHeight <= 0) return {-1.0f, -1.0f};
    return {clientX * frameWidth / float(clientWidth), clientY * frameHeight / float(clientHeight)};
}

// ---- what the fingers and the mouse hold ----

static bool controlsShown = false;  // a finger touched since the last key or controller
static bool drawnShown = false;     // the pointer pressed since then

struct Finger {
    bool used = false;
    bool touch = false;
    int64_t id = 0;
    TargetScreen pressedOn = TargetScreen::None;  // where a screen's target was pressed
    int pressedKey = noKey;                        // which key's: a release over it taps that key
    OptionRow pressedRow = OptionRow::Count;       // on the options screen, the row pressed
    TouchControl control = TouchControl::Count;    // the control it is on, Count for none
    StickSide side = StickSide::None;              // on the stick: the side it holds
    float knobOffset = 0.0f;                       // on the stick: where the knob stands, across
};
constexpr int fingerRoom = 10;  // a hand's worth; the mouse takes one as well
static Finger fingers[fingerRoom];

// The keys the controls hold, and whether the pointer holds each now.
constexpr int heldKeys[] = {keyA, keyD, keyW, keyS, keySpace, keyP};
static bool holding[std::size(heldKeys)] = {};

// Far more than one event and one frame report: a tap is two, a finger moved across the stick
// two, and the host takes them after each.
constexpr int changeRoom = 32;
static PointerKey changes[changeRoom];
static int changeFirst = 0;
static int changeCount = 0;

static void report(int key, bool down) {
    if (changeCount == changeRoom) return;
    changes[(changeFirst + changeCount++) % changeRoom] = {key, down};
}

bool takePointerKey(PointerKey& change) {
    if (changeCount == 0) return false;
    change = changes[changeFirst];
    changeFirst = (changeFirst + 1) % changeRoom;
    changeCount--;
    return true;
}

bool touchControlsShown() { return extras.additions() && controlsShown && gameState == GameState::Playing; }
bool drawnTargetsShown() { return extras.additions() && drawnShown; }

static int keyOf(const Finger& finger) {
    if (!finger.used || finger.control == TouchControl::Count || !touchControlsShown()) return noKey;
    if (finger.control != TouchControl::Stick) return controlKeys[int(finger.control)];
    if (finger.side == StickSide::Left) return keyA;
    if (finger.side == StickSide::Right) return keyD;
    return noKey;
}

// A key is held while any finger holds it: each change of that is reported once.
static void reportHolds() {
    for (size_t i = 0; i < std::size(heldKeys); i++) {
        bool wanted = false;
        for (const Finger& finger : fingers) wanted = wanted || keyOf(finger) == heldKeys[i];
        if (wanted != holding[i]) report(heldKeys[i], wanted);
        holding[i] = wanted;
    }
}

static Finger* fingerOf(int64_t id, bool touch) {
    for (Finger& finger : fingers)
        if (finger.used && finger.id == id && finger.touch == touch) return &finger;
    return nullptr;
}

static Finger* freeFinger() {
    for (Finger& finger : fingers)
        if (!finger.used) return &finger;
    return nullptr;
}

// The control a finger at this point is on: the one whose edge is nearest, within its reach.
static TouchControl controlAt(FramePoint at, bool stickToo) {
    TouchControl found = TouchControl::Count;
    float nearest = 0.0f;
    for (int i = 0; i < int(TouchControl::Count); i++) {
        const auto control = TouchControl(i);
        if (control == TouchControl::Stick && !stickToo) continue;
        const TouchCircle& circle = controls[i];
        const float reach = control == TouchControl::Stick ? stickReach : circle.radius * buttonReachShare;
        const float distance = std::hypot(at.x - circle.x, at.y - circle.y);
        if (distance > reach) continue;
        if (found == TouchControl::Count || distance - circle.radius < nearest) {
            found = control;
            nearest = distance - circle.radius;
        }
    }
    return found;
}

static void moveStick(Finger& finger, FramePoint at) {
    const float across = at.x - controls[int(TouchControl::Stick)].x;
    finger.side = stickSideAfter(finger.side, std::clamp(across / stickRadius, -1.0f, 1.0f));
    finger.knobOffset = std::clamp(across, knobRadius - stickRadius, stickRadius - knobRadius);
}

// The options screen's row at a point, Count for none; its boxes count from the frame's foot.
static OptionRow optionRowAt(FramePoint at) {
    for (int row = 0; row < optionRows; row++) {
        if (optionRowBox(OptionRow(row)).contains(at.x, frameHeight - at.y)) return OptionRow(row);
    }
    return OptionRow::Count;
}

static void fingerDown(Finger& finger, FramePoint at, bool drawnWereShown) {
    if (finger.touch && touchControlsShown()) {
        finger.control = controlAt(at, true);
        if (finger.control == TouchControl::Stick) moveStick(finger, at);
        if (finger.control != TouchControl::Count) return;
    }
    const TargetScreen screen = targetScreenNow();
    if (screen == TargetScreen::Options) {
        finger.pressedOn = screen;
        finger.pressedRow = optionRowAt(at);
        return;
    }
    if (const ScreenTarget* target = targetAt(screen, at.x, at.y, finger.touch, drawnWereShown)) {
        finger.pressedOn = screen;
        finger.pressedKey = target->key;
    }
}

// A finger on a button slides to the next or off it; the stick keeps the finger that took it.
static void fingerMoved(Finger& finger, FramePoint at) {
    if (!finger.touch || !touchControlsShown() || finger.pressedOn != TargetScreen::None) return;
    if (finger.control == TouchControl::Stick) moveStick(finger, at);
    else finger.control = controlAt(at, false);
}

// Let go over the target it pressed, on the same screen, a press taps that target's key; on the
// options screen, a row pressed and let go is chosen and changed, as D does (Back leaves).
static void fingerUp(Finger& finger, FramePoint at) {
    if (finger.pressedRow != OptionRow::Count && targetScreenNow() == TargetScreen::Options &&
        optionRowAt(at) == finger.pressedRow) {
        selectOption(finger.pressedRow);
        changeOption(finger.pressedRow, 1);
    }
    if (finger.pressedKey != noKey && targetScreenNow() == finger.pressedOn) {
        const ScreenTarget* target = targetAt(finger.pressedOn, at.x, at.y, finger.touch, drawnShown);
        if (target && target->key == finger.pressedKey) {
            report(target->key, true);
            report(target->key, false);
        }
    }
    finger = Finger{};
}

void pointerInput(EventType type, int64_t pointer, bool touch, FramePoint at) {
    if (!extras.additions()) return;
    Finger* finger = fingerOf(pointer, touch);
    if (type == EventType::PointerDown) {
        const bool drawnWereShown = drawnShown;
        drawnShown = true;
        controlsShown = controlsShown || touch;
        if (!finger) finger = freeFinger();
        if (!finger) return;
        *finger = Finger{true, touch, pointer};
        fingerDown(*finger, at, drawnWereShown);
    } else if (finger && type == EventType::PointerMove) {
        fingerMoved(*finger, at);
    } else if (finger && type == EventType::PointerUp) {
        fingerUp(*finger, at);
    }
    reportHolds();
}

void keysOrPadUsed() {
    controlsShown = false;
    drawnShown = false;
    reportHolds();
}

// Out of play a finger that pressed no screen's target is forgotten: it lets go of its control,
// and cannot slide on to one when play comes again, which waits for a fresh touch.
void pointerAfterFrame() {
    if (gameState != GameState::Playing)
        for (Finger& finger : fingers)
            if (finger.pressedKey == noKey && finger.pressedRow == OptionRow::Count) finger = Finger{};
    reportHolds();
}

void pointerForNewWindow() {
    for (Finger& finger : fingers) finger.pressedKey = noKey;
}

void pointerFocusLost() {
    for (Finger& finger : fingers) finger = Finger{};
    reportHolds();
}

void forgetPointers() {
    controlsShown = drawnShown = false;
    for (Finger& finger : fingers) finger = Finger{};
    std::fill(std::begin(holding), std::end(holding), false);
    changeFirst = changeCount = 0;
}

// ---- the shapes ----

// Triangles only: the browser's WebGL has neither wide lines nor quad strips.
constexpr int circleSteps = 32;

struct UnitCircle {
    float cosine[circleSteps + 1];
    float sine[circleSteps + 1];
};

static const UnitCircle& unitCircle() {
    static const UnitCircle circle = [] {
        UnitCircle made{};
        for (int i = 0; i <= circleSteps; i++) {
            const double angle = 2.0 * std::numbers::pi * i / circleSteps;
            made.cosine[i] = float(std::cos(angle));
            made.sine[i] = float(std::sin(angle));
        }
        return made;
    }();
    return circle;
}

static void vertex(float x, float y) { glVertex2f(x, frameHeight - y); }  // the frame's y runs up

static void disc(float x, float y, float radius) {
    const UnitCircle& circle = unitCircle();
    glBegin(GL_TRIANGLE_FAN);
    vertex(x, y);
    for (int i = 0; i <= circleSteps; i++) vertex(x + radius * circle.cosine[i], y + radius * circle.sine[i]);
    glEnd();
}

static void ring(float x, float y, float radius, float width) {
    const UnitCircle& circle = unitCircle();
    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i <= circleSteps; i++) {
        vertex(x + radius * circle.cosine[i], y + radius * circle.sine[i]);
        vertex(x + (radius - width) * circle.cosine[i], y + (radius - width) * circle.sine[i]);
    }
    glEnd();
}

// A part of a ring, from one angle to another (radians, clockwise on the screen from the right).
static void arc(float x, float y, float radius, float width, float from, float to) {
    constexpr int arcSteps = 8;
    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i <= arcSteps; i++) {
        const float angle = from + (to - from) * float(i) / arcSteps;
        const float c = std::cos(angle), s = std::sin(angle);
        vertex(x + radius * c, y + radius * s);
        vertex(x + (radius - width) * c, y + (radius - width) * s);
    }
    glEnd();
}

static void triangle(float ax, float ay, float bx, float by, float cx, float cy) {
    glBegin(GL_TRIANGLES);
    vertex(ax, ay);
    vertex(bx, by);
    vertex(cx, cy);
    glEnd();
}

static void bar(float left, float top, float right, float bottom) {
    glBegin(GL_TRIANGLE_STRIP);
    vertex(left, top);
    vertex(left, bottom);
    vertex(right, top);
    vertex(right, bottom);
    glEnd();
}

// A stroke of some width from one point to another.
static void stroke(float x0, float y0, float x1, float y1, float width) {
    const float length = std::hypot(x1 - x0, y1 - y0);
    if (length <= 0.0f) return;
    const float nx = -(y1 - y0) / length * width / 2.0f, ny = (x1 - x0) / length * width / 2.0f;
    glBegin(GL_TRIANGLE_STRIP);
    vertex(x0 + nx, y0 + ny);
    vertex(x0 - nx, y0 - ny);
    vertex(x1 + nx, y1 + ny);
    vertex(x1 - nx, y1 - ny);
    glEnd();
}

// Translucent, so that play shows through: a dark pad with a light rim and sign, lit while held.
struct Look {
    float padGrey, padAlpha, rimAlpha, signAlpha;
};
constexpr Look idleLook = {0.0f, 0.25f, 0.5f, 0.65f};
constexpr Look heldLook = {1.0f, 0.3f, 0.9f, 1.0f};
constexpr float rimWidth = 3.0f;
constexpr float knobLift = 0.1f;  // the knob a little lighter than a pad: it stands on the stick's

static void pad(const TouchCircle& circle, const Look& look) {
    glColor4f(look.padGrey, look.padGrey, look.padGrey, look.padAlpha);
    disc(circle.x, circle.y, circle.radius);
    glColor4f(1.0f, 1.0f, 1.0f, look.rimAlpha);
    ring(circle.x, circle.y, circle.radius, rimWidth);
    glColor4f(1.0f, 1.0f, 1.0f, look.signAlpha);
}

static bool keyHeld(int key) {
    for (size_t i = 0; i < std::size(heldKeys); i++)
        if (heldKeys[i] == key) return holding[i];
    return false;
}

static void drawStick() {
    const TouchCircle& base = controls[int(TouchControl::Stick)];
    const bool left = keyHeld(keyA), right = keyHeld(keyD);
    float knob = 0.0f;
    for (const Finger& finger : fingers)
        if (finger.used && finger.control == TouchControl::Stick) knob = finger.knobOffset;
    pad(base, idleLook);
    const Look& knobLook = left || right ? heldLook : idleLook;
    glColor4f(1.0f, 1.0f, 1.0f, knobLook.padAlpha + knobLift);
    disc(base.x + knob, base.y, knobRadius);
    glColor4f(1.0f, 1.0f, 1.0f, knobLook.rimAlpha);
    ring(base.x + knob, base.y, knobRadius, rimWidth);
    // The arrows over the knob, so that a knob pushed to a side never hides the side it holds.
    const float arrowX = base.radius * 0.78f, arrowTip = base.radius * 0.93f, arrowHalf = base.radius * 0.16f;
    glColor4f(1.0f, 1.0f, 1.0f, left ? heldLook.signAlpha : idleLook.signAlpha);
    triangle(base.x - arrowTip, base.y, base.x - arrowX, base.y - arrowHalf, base.x - arrowX, base.y + arrowHalf);
    glColor4f(1.0f, 1.0f, 1.0f, right ? heldLook.signAlpha : idleLook.signAlpha);
    triangle(base.x + arrowTip, base.y, base.x + arrowX, base.y + arrowHalf, base.x + arrowX, base.y - arrowHalf);
}

static void drawButton(TouchControl control) {
    const TouchCircle& c = controls[int(control)];
    pad(c, keyHeld(controlKeys[int(control)]) ? heldLook : idleLook);
    const float r = c.radius;
    switch (control) {
    case TouchControl::Stroke:  // an arrow up
        triangle(c.x, c.y - 0.5f * r, c.x - 0.42f * r, c.y + 0.05f * r, c.x + 0.42f * r, c.y + 0.05f * r);
        bar(c.x - 0.13f * r, c.y, c.x + 0.13f * r, c.y + 0.45f * r);
        break;
    case TouchControl::Brake:  // a stop
        bar(c.x - 0.3f * r, c.y - 0.3f * r, c.x + 0.3f * r, c.y + 0.3f * r);
        break;
    case TouchControl::Throw:  // an orb sent on to the right
        disc(c.x - 0.22f * r, c.y, 0.24f * r);
        triangle(c.x + 0.52f * r, c.y, c.x + 0.12f * r, c.y - 0.3f * r, c.x + 0.12f * r, c.y + 0.3f * r);
        break;
    case TouchControl::Pause:  // the pause sign, or going on while paused
        if (gamePaused()) {
            triangle(c.x + 0.42f * r, c.y, c.x - 0.28f * r, c.y - 0.4f * r, c.x - 0.28f * r, c.y + 0.4f * r);
        } else {
            bar(c.x - 0.3f * r, c.y - 0.36f * r, c.x - 0.08f * r, c.y + 0.36f * r);
            bar(c.x + 0.08f * r, c.y - 0.36f * r, c.x + 0.3f * r, c.y + 0.36f * r);
        }
        break;
    case TouchControl::Stick:
    case TouchControl::Count: break;
    }
}

// A drawn target: a dark round button in its box, with the sign of its key in the box's units.
constexpr float signWidth = 2.5f;

static void drawTarget(const ScreenTarget& target) {
    const float x = (target.box.left + target.box.right) / 2.0f, y = (target.box.top + target.box.bottom) / 2.0f;
    const float radius = (target.box.right - target.box.left) / 2.0f - 2.0f;
    glColor4f(0.0f, 0.0f, 0.0f, 0.5f);
    disc(x, y, radius);
    glColor4f(1.0f, 1.0f, 1.0f, 0.75f);
    ring(x, y, radius, signWidth);
    glColor4f(1.0f, 1.0f, 1.0f, 0.95f);
    constexpr float wave = 0.9f;  // the sound's waves, either side of straight ahead
    switch (target.look) {
    case TargetLook::Sound:  // a loudspeaker: its waves while the sound is on, a cross while off
        bar(x - 11, y - 4, x - 6, y + 4);
        triangle(x - 6, y - 4, x + 1, y - 10, x + 1, y + 10);
        triangle(x - 6, y - 4, x + 1, y + 10, x - 6, y + 4);
        if (extras.sound) {
            arc(x + 1, y, 7, signWidth, -wave, wave);
            arc(x + 1, y, 12, signWidth, -wave, wave);
        } else {
            stroke(x + 5, y - 5, x + 13, y + 5, signWidth);
            stroke(x + 5, y + 5, x + 13, y - 5, signWidth);
        }
        break;
    case TargetLook::Music:  // a note, struck through while the music is off
        disc(x - 4, y + 7, 5);
        bar(x, y - 11, x + 2.5f, y + 7);
        stroke(x + 1.5f, y - 10.5f, x + 9, y - 4, signWidth);
        if (!extras.music) stroke(x - 12, y + 12, x + 12, y - 12, signWidth);
        break;
    case TargetLook::Window:  // the corners of a screen
        for (const float sx : {-1.0f, 1.0f})
            for (const float sy : {-1.0f, 1.0f}) {
                const float cx = x + sx * 12, cy = y + sy * 9;
                bar(std::min(cx, cx - sx * 7), std::min(cy, cy - sy * signWidth), std::max(cx, cx - sx * 7),
                    std::max(cy, cy - sy * signWidth));
                bar(std::min(cx, cx - sx * signWidth), std::min(cy, cy - sy * 6), std::max(cx, cx - sx * signWidth),
                    std::max(cy, cy - sy * 6));
            }
        break;
    case TargetLook::Quit:  // a cross
        stroke(x - 8, y - 8, x + 8, y + 8, 3.0f);
        stroke(x - 8, y + 8, x + 8, y - 8, 3.0f);
        break;
    case TargetLook::Caption: break;
    }
}

void drawPointerShapes() {
    const bool controlsUp = touchControlsShown();
    const TargetScreen screen = drawnTargetsShown() ? targetScreenNow() : TargetScreen::None;
    if (!controlsUp && screen == TargetScreen::None) return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    loadFrameView();
    glDisable(GL_TEXTURE_2D);
    if (controlsUp) {
        drawStick();
        using enum TouchControl;
        for (const TouchControl control : {Stroke, Brake, Throw, Pause}) drawButton(control);
    }
    for (const ScreenTarget& target : screenTargets())
        if (target.screen == screen && target.look != TargetLook::Caption) drawTarget(target);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glPopMatrix();
}
