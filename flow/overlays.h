// overlays.h -- the additions' lines over the design's pictures: a lesson, "Paused", a Game Over tip
#pragma once

// After the frame's own picture, in the 640 x 480 frame. Draws nothing in classic.
void drawOverlays();
