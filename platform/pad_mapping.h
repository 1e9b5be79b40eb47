// pad_mapping.h -- a controller as the game's pad buttons: which button is where, and when the stick holds a side
//
// SDL (with button labels off) and the browser's Gamepad API (its "standard" mapping) both name a
// pad's buttons by their place, each in its own numbering. The one table below gives both names of
// every place the game reads, and the stick's rule is one function of a share of its travel, so
// that a controller plays the same on every platform.
#pragma once

#include "platform/platform.h"

// PAD_PLACE(button, sdl, standard): the game's PadButton, the end of SDL's name for the button in
// that place (SDL_CONTROLLER_BUTTON_<sdl>) and the place's button index in the standard mapping.
// A button in no row means nothing to the game. The stick's sides are not buttons of the pad's:
// they come from stickSideAfter.
#define PAD_PLACES(PAD_PLACE)            \
    PAD_PLACE(DpadLeft, DPAD_LEFT, 14)   \
    PAD_PLACE(DpadRight, DPAD_RIGHT, 15) \
    PAD_PLACE(South, A, 0)               \
    PAD_PLACE(East, B, 1)                \
    PAD_PLACE(West, X, 2)                \
    PAD_PLACE(Start, START, 9)           \
    PAD_PLACE(Back, BACK, 8)

// The pad's button for a standard-mapping button index, or false for one the game does not use.
// (The SDL platform's padButtonFor reads the same table in SDL's numbering.)
bool padButtonForStandard(int index, PadButton& button);

// The stick that steers is the left one, across: SDL's SDL_CONTROLLER_AXIS_LEFTX, the standard
// mapping's first axis.
constexpr int standardStickAxis = 0;

// The bounds were set in the steps of SDL's 16-bit axis; as shares of exactly its full travel a
// reading in steps, divided by that travel, holds and lets go at the same step as it did.
constexpr double stickFullTravelSteps = 32767.0;
constexpr double stickPressAt = 12000.0 / stickFullTravelSteps;   // about a third of the travel
constexpr double stickReleaseAt = 8000.0 / stickFullTravelSteps;  // about a quarter

// The side the stick holds: one at most, as StickLeft or StickRight.
enum class StickSide { None, Left, Right };

// The side held after a reading of the stick, as a share of its travel (-1 all the way left, 1
// right), from the side held before: past stickPressAt it holds that side, and it lets go only
// back inside stickReleaseAt, so that a stick resting near the first bound does not chatter.
StickSide stickSideAfter(StickSide held, double travel);

// The pad button a side holds, or false for None.
bool padButtonForSide(StickSide side, PadButton& button);
