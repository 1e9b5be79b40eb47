// overlays.h -- the additions over the design's finished picture: the hit flash, the HUD's numbers,
// a lesson, "Paused", a Game Over tip
#pragma once

// After the frame's own picture. Draws nothing in classic.
void drawOverlays();

// The health the HUD's numbers show, in percent: rounded to the nearest, as the repeated
// subtractions of hits leave it a hair off, and never 0 for a craft still flying.
int healthPercent(float health);
