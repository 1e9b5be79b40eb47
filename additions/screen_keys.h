// screen_keys.h -- the keys only the additions read, drawn over the Help and Controls pictures
#pragma once

#include <span>

#include "assets/extras_atlas.h"
#include "flow/states.h"

// A caption of the atlas at its natural size, with its top left at (left, top) in the 640 x 480
// frame counted from the frame's top, as art/controls.svg and art/help.svg measure their places.
struct AddedKey {
    Caption caption;
    float left;
    float top;
};

// What the additions add to the keys a screen's picture lists: the pause, sound, music, options
// and try-again keys and a controller's buttons on Controls, that P pauses and how to pass Barriers
// close together on Help, the options key on the menu; nothing on other screens.
std::span<const AddedKey> addedKeysOver(GameState screen);

// Draws them over the screen's finished picture, in the frame (the model-view current and set up
// for it).
void drawScreenKeys(GameState screen);
