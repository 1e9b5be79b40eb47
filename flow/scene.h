// scene.h -- the playing picture: tunnel, orbs, craft, shots, viruses and the HUD
#pragma once

// One frame of play, dt seconds after the last. Also moves the camera after the craft and wakes
// viruses coming into view.
void drawGameScene(float dt);

// The scene as it stands, moving nothing: what a paused game shows.
void drawStillScene();

// The health and progress bars with their titles, drawn last over everything.
void drawHud();
// The bars' numbers over their right ends: the additions' HUD.
void drawHudNumbers();
