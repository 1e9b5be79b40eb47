// captions.h -- the additions' words and digits, cut from a picture of their own (Data/extras.tga)
#pragma once

#include "assets/extras_atlas.h"

// Reads the picture and makes its texture, for a new window. Without it (a missing or spoiled
// file: one line on stderr) the additions simply draw no words. Needs a current context.
void loadCaptions();
bool captionsLoaded();

// The light a caption's white letters are drawn in, and how much of them shows.
struct Tint {
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
    float alpha = 1.0f;
};

// Drawn in the 640 x 480 frame (the model-view current and set up for it), at their own
// proportions, height units tall, with the given opacity.
void drawCaption(Caption caption, float centreX, float bottom, float height, float opacity);
void drawCaption(Caption caption, float centreX, float bottom, float height, const Tint& tint);
// How wide a caption is drawn height units tall.
float captionWidth(Caption caption, float height);
// The HUD's characters (digits, '%', '/', ':' and 'o' for an orb; others are skipped), ending at right.
void drawCaptionText(const char* text, float right, float bottom, float height, const Tint& tint = {});
float captionTextWidth(const char* text, float height);

// A plain quad of the frame in the current colour, for panels, edges and veils behind the words;
// texturing is the caller's to turn off.
void fillFrameRect(float left, float bottom, float right, float top);
