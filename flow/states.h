// states.h -- the game's states, scene initialisation and the per-pass draw and key dispatch
#pragma once

bool initScene();        // loads and builds everything for a new window; false when a picture fails
void drawFrame();        // one frame's picture into the back buffer
void handleStateKeys();  // the current state's key handling
