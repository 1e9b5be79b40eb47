// window.h -- the one window, its OpenGL context, the key table and the view
#pragma once

#include "platform/keys.h"
#include "platform/platform.h"

extern bool windowActive;    // false while the window is minimised
extern bool fullScreenMode;  // the current window was made full screen; read by destroyWindow

// Opens the window with a client area of width x height, makes its context current, sets the
// view and initialises the scene. False after a message box has said why.
bool createWindow(const char* caption, int width, int height, int colourBits, bool fullscreenFlag);

// Releases what createWindow made, whatever it got to; restores the desktop mode.
void destroyWindow();

// The window's event handling: the key table, the minimised flag, the view, the close request.
void windowProc(const PlatformEvent& event);

// Viewport over the whole client area and a 45-degree perspective (replaced before drawing).
void resizeView(int width, int height);

// The pixel format every window asks for: the colour bits of the first window.
extern PixelFormatRequest pixelFormatRequest;
