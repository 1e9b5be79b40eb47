// scene.h -- the playing picture: tunnel, orbs, craft, shots, viruses and the HUD
#pragma once

#include "world/level.h"

constexpr float barHeight = 16.0f;  // each of the HUD's two bars, in the 640 x 480 frame

// One frame of play, dt seconds after the last. Also moves the camera after the craft and wakes
// viruses coming into view.
void drawGameScene(float dt);

// The scene as it stands, moving nothing: what a paused game shows.
void drawStillScene();

// The health and progress bars with their titles, drawn last over everything.
void drawHud();

// For drawing over a finished scene: the view the world is drawn in (model-view current), and
// where the last scene drew the craft, in that view.
void loadWorldView();
extern CameraOffset craftDrawnAt;
