// pad.cpp -- which key each held controller button set, and the flags they hold down
#include "app/pad.h"

#include "flow/extras.h"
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

// The hold goes, and its key's flag with it once nothing else holds that key.
static void letGo(int index) {
    const int key = holds[index].key;
    holds[index] = holds[--holdCount];
    if (!padHolds(key) && !keyboardHolds[key]) keyDown[key] = false;
}

void keyboardPressed(int key) {
    keyboardHolds[key] = true;
    keyDown[key] = true;
}

void keyboardReleased(int key) {
    keyboardHolds[key] = false;
    if (!padHolds(key)) keyDown[key] = false;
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
    case PadButton::Start:  // in play the additions make it the pause key
        if (state == GameState::Playing && extras.additions()) return keyPause;
        return forwardKeyOf(state);
    case PadButton::Back: return backKeyOf(state);
    }
    return noKey;
}

void padPressed(int pad, PadButton button) {
    const int key = padKeyFor(button, gameState);
    if (key == noKey || holdOf(pad, button) >= 0 || holdCount == holdRoom) return;
    holds[holdCount++] = {pad, button, key};
    keyDown[key] = true;
}

void padReleased(int pad, PadButton button) {
    const int index = holdOf(pad, button);
    if (index >= 0) letGo(index);
}

void padGone(int pad) {
    for (int i = holdCount - 1; i >= 0; i--)
        if (holds[i].pad == pad) letGo(i);
}

void forgetPadHolds() {
    holdCount = 0;
    for (bool& held : keyboardHolds) held = false;
}
