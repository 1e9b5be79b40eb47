// states.cpp -- the game's states: for now a cleared frame until the screens arrive
#include "flow/states.h"

#include <GL/gl.h>

#include "app/timer.h"

bool initScene() {
    timerStart();
    glClearColor(0, 0, 0, 0);
    return true;
}

void drawFrame() {
    tickFrameDelta();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void handleStateKeys() {}
