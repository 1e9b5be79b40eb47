// frame.cpp -- the 640 x 480 frame's view and its textured quads
#include "flow/frame.h"

#include <GL/gl.h>

constexpr double frameNear = -1.0;
constexpr double frameFar = 1.0;

// The ortho matrix goes into the model-view, so a push and pop around this call restores it; the
// projection stays identity. x = 320 lands at 0, x = 640 at 1.
void loadFrameView() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glOrtho(0, frameWidth, 0, frameHeight, frameNear, frameFar);
}

void drawTexturedQuad(float x0, float y0, float x1, float y1, float t0, float t1) {
    glBegin(GL_QUADS);
    glTexCoord2f(0, t0);
    glVertex2f(x0, y0);
    glTexCoord2f(1, t0);
    glVertex2f(x1, y0);
    glTexCoord2f(1, t1);
    glVertex2f(x1, y1);
    glTexCoord2f(0, t1);
    glVertex2f(x0, y1);
    glEnd();
}
