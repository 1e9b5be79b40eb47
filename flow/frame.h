// frame.h -- the fixed 640 x 480 frame the screens and the HUD are laid out in, whatever the window
#pragma once

constexpr float frameWidth = 640.0f;
constexpr float frameHeight = 480.0f;

// Identity projection and a model-view that maps the frame, origin at the bottom left, over the
// viewport. The model-view matrix is current afterwards.
void loadFrameView();

// One quad of the bound texture over (x0, y0)-(x1, y1), taking its full width and the band t0-t1,
// in the order bottom left, bottom right, top right, top left.
void drawTexturedQuad(float x0, float y0, float x1, float y1, float t0, float t1);
