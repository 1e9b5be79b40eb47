// scene.h -- the playing picture: tunnel, orbs, craft, shots, viruses and the HUD
#pragma once

// One frame of play, dt seconds after the last. Also moves the camera after the craft and wakes
// viruses coming into view.
void drawGameScene(float dt);

// The scene as it stands, moving nothing: what a paused game shows.
void drawStillScene();

// The health and progress bars with their titles, drawn last over everything.
void drawHud();
// The health the HUD's numbers show, in percent: rounded to the nearest, as the repeated
// subtractions of hits leave it a hair off, and never 0 for a craft still flying.
int healthPercent(float health);
