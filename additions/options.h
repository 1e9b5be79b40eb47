// options.h -- the options screen: the switches, how to start and the game's speed, and the line that confirms a change
#pragma once

#include <cstdint>

// The options screen's rows, top to bottom.
enum class OptionRow : uint8_t {
    Sound,
    Music,
    Hints,
    PauseOnFocusLoss,
    Start,  // how the first window opens
    Speed,  // the game's pace
    Back,   // leaves the screen
    Count,
};
constexpr int optionRows = int(OptionRow::Count);

// True while the screen is up: over the menu, or over a paused game. The design's screens and
// rules rest meanwhile, as in a pause.
bool optionsOpen();
OptionRow optionSelected();

// Once a frame pass, after its own work: O from the menu or from a paused game opens the screen;
// on it, the keys choose a row and change it, and O, M or the Back row leave it.
void updateOptions();

// What choosing a row does, step 1 or -1 through its values: a switch turns over, the way to start
// and the speed go on to the next or back to the one before; Back leaves the screen. For the keys
// and for pointers alike.
void selectOption(OptionRow row);
void changeOption(OptionRow row, int step);

// Where a row lies in the 640 x 480 frame, origin at the bottom left, for drawing it and for
// pointing at it.
struct RowBox {
    float left, bottom, right, top;
    bool contains(float x, float y) const { return x >= left && x < right && y >= bottom && y < top; }
};
RowBox optionRowBox(OptionRow row);

// The screen over the finished picture, in the frame (the model-view current and set up for it).
void drawOptions();

// A short line for a while after a switch changes, by N, U or the screen: the row's name and its
// value, at the top of the frame, on every screen. For the switches the loop changes too.
void confirmChange(OptionRow row);
void drawConfirmation();
void confirmationStep(float seconds);  // every frame pass: the line's time runs down

void forgetOptions();  // a new window: the screen closed, no line on show
