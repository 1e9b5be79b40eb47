// pad.h -- game controllers' buttons as key flags: the key a button stands for, and who holds it
//
// The platform (SDL's, or the browser's Gamepad API) reports a controller's buttons as
// PadDown/PadUp/PadGone events; windowProc hands them here. A press sets the flag of the key its button stands for in the state of the moment
// and remembers that key, so that the release clears that one even if the state has changed
// since. A flag stays down while any button of any pad still holds it, and until a frame has
// seen it down: a press and its release between two frames make one frame's tap.
#pragma once

#include "platform/platform.h"

// The keyboard is one more holder: its release leaves a flag a pad still holds, and a pad's
// release one the keyboard still holds.
void keyboardPressed(int key);
void keyboardReleased(int key);

// The pointer is one more holder: the presses and releases the additions report for it
// (additions/additions.h takePointerKey), all of them, in order.
void handOnPointerKeys();

void padPressed(int pad, PadButton button);
void padReleased(int pad, PadButton button);
void padGone(int pad);  // every key that pad held is let go

// The loop, after every frame pass: the presses so far have been seen, and a key let go before
// that pass saw it down goes up now.
void keysSeenByFrame();

// Nothing held any more by a pad, the keyboard or the pointer, and no flag touched: for a game
// started afresh in the same process.
void forgetPadHolds();
