// pad.cpp -- which key each held controller button set, and the flags they hold down
#include "app/pad.h"

#include "additions/additions.h"
#include "additions/extras.h"
#include "flow/states.h"
#include "platform/keys.h"

// Room for every button of seven pads held at once. A press with no room left sets nothing,
// so no flag can be left down without a hold that will clear it.
constexpr int holdRoom = 64;

struct PadHold {
    int pad;
    PadButton button;
    int key;
};

static PadHold holds[holdRoom];
static int holdCount = 0;
static bool keyboardHolds[keyTableSize] = {};
static bool pointerHolds[keyTableSize] = {};
// A press no frame has seen yet: its release waits for one, so that a tap shorter than a frame
// (a script's, a remote desktop's, a slow machine's) is seen down once rather than not at all.
static bool pressUnseen[keyTableSize] = {};
static bool releaseDue[keyTableSize] = {};

static int holdOf(int pad, PadButton button) {
    for (int i = 0; i < holdCount; i++)
        if (holds[i].pad == pad && holds[i].button == button) return i;
    return -1;
}

static bool padHolds(int key) {
    for (int i = 0; i < holdCount; i++)
        if (holds[i].key == key) return true;
    return false;
}

static void press(int key) {
    pressUnseen[key] = true;
    releaseDue[key] = false;
    keyDown[key] = true;
}

// The flag goes once nothing holds the key, or after the next frame if none has seen it down.
static void releaseUnlessHeld(int key) {
    if (padHolds(key) || keyboardHolds[key] || pointerHolds[key]) return;
    if (pressUnseen[key]) releaseDue[key] = true;
    else keyDown[key] = false;
}

// The hold goes, and its key's flag with it once nothing else holds that key.
static void letGo(int index) {
    const int key = holds[index].key;
    holds[index] = holds[--holdCount];
    releaseUnlessHeld(key);
}

void keyboardPressed(int key) {
    if (keyboardHolds[key]) {  // a repeat: the key was never let go, so no new press
        keyDown[key] = true;
        return;
    }
    keyboardHolds[key] = true;
    press(key);
}

void keyboardReleased(int key) {
    keyboardHolds[key] = false;
    releaseUnlessHeld(key);
}

void handOnPointerKeys() {
    for (PointerKey change; takePointerKey(change);) {
        if (change.key < 0 || change.key >= keyTableSize) continue;
        pointerHolds[change.key] = change.down;
        if (change.down) press(change.key);
        else releaseUnlessHeld(change.key);
    }
}

// The key a button stands for in this state, or -1 where it does nothing there.
static int padKeyFor(PadButton button, GameState state) {
    switch (button) {
    case PadButton::DpadLeft:
    case PadButton::StickLeft: return keyA;
    case PadButton::DpadRight:
    case PadButton::StickRight: return keyD;
    case PadButton::South: return keyW;
    case PadButton::East: return keyS;
    case PadButton::West: return keySpace;
    case PadButton::Start:  // in play it is the pause key; on Game Over, which has no use for it, R tries again
        if (state == GameState::Playing) return keyPause;
        if (state == GameState::GameOver) return keyR;
        return forwardKeyOf(state);
    case PadButton::Back:  // where the design has no use for it, the menu and play, the options screen's O
        if (state == GameState::Menu || state == GameState::Playing) return keyO;
        return backKeyOf(state);
    }
    return noKey;
}

// Controllers are an addition: the game as designed knows the keyboard alone.
void padPressed(int pad, PadButton button) {
    if (!extras.additions()) return;
    const int key = padKeyFor(button, gameState);
    if (key == noKey || holdOf(pad, button) >= 0 || holdCount == holdRoom) return;
    holds[holdCount++] = {pad, button, key};
    press(key);
}

void padReleased(int pad, PadButton button) {
    const int index = holdOf(pad, button);
    if (index >= 0) letGo(index);
}

void padGone(int pad) {
    for (int i = holdCount - 1; i >= 0; i--)
        if (holds[i].pad == pad) letGo(i);
}

void keysSeenByFrame() {
    for (int key = 0; key < keyTableSize; key++) {
        pressUnseen[key] = false;
        if (releaseDue[key]) {
            releaseDue[key] = false;
            keyDown[key] = false;
        }
    }
}

void forgetPadHolds() {
    holdCount = 0;
    for (int key = 0; key < keyTableSize; key++)
        keyboardHolds[key] = pointerHolds[key] = pressUnseen[key] = releaseDue[key] = false;
}
