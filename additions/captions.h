// captions.h -- the additions' words and digits, cut from a picture of their own (Data/extras.tga)
#pragma once

#include "assets/extras_atlas.h"

// For a new window: the picture is read and its texture made when the window's second frame asks
// captionsLoaded, the first (the menu, with no words) being up. Without it (a missing or spoiled
// file: one line on stderr, or the reader's box) the additions simply draw no words. Needs the
// window's context current then.
void loadCaptions();
bool captionsLoaded();  // asked by a frame before it draws words; false at the window's first

// Drawn in the 640 x 480 frame (the model-view current and set up for it), at their own
// proportions, height units tall, with the given opacity.
void drawCaption(Caption caption, float centreX, float bottom, float height, float opacity);
// Digits, '%' and '/' (others are skipped), ending at right.
void drawCaptionText(const char* text, float right, float bottom, float height);
