// window.cpp -- makes and releases the window and its context, step by step, each with its message
#include "app/window.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "additions/additions.h"
#include "app/pad.h"
#include "flow/states.h"

// Opens and closes the one window through the platform object, hands its events on and keeps the
// GL view matched to its size. createWindow takes one resource after another and sets a held flag
// as each is gained; from window creation on, a failure goes through fail, whose call to
// destroyWindow releases the flagged resources in reverse order. windowProc passes input to the
// key, pad and additions handlers and size changes to resizeView, which stores the client size
// that pointer events are later measured against.
bool windowActive = true;
bool fullScreenMode = true;
PixelFormatRequest pixelFormatRequest;

// What exists, so that destroyWindow releases only that.
static bool windowHeld = false;
static bool deviceContextHeld = false;
static bool renderContextHeld = false;
static bool contextCurrent = false;  // size events before the context exists leave the view alone
static int clientWidth = 0;  // the view's, over which the frame is drawn and the pointer points
static int clientHeight = 0;

constexpr const char* shutdownCaption = "SHUTDOWN ERROR";
constexpr unsigned failureStyle = MessageOk | MessageIconExclamation;
constexpr unsigned shutdownStyle = MessageOk | MessageIconInformation;

// Cleans up before its own message, so the box appears once the desktop mode and cursor are back.
// Returning false lets createWindow fail in one statement.
static bool fail(const char* text) {
    destroyWindow();
    showMessage(text, errorCaption, failureStyle);
    return false;
}

bool createWindow(const char* caption, int width, int height, int colourBits, bool fullscreenFlag) {
    fullScreenMode = fullscreenFlag;

    // Returns directly instead of through fail: no display mode has changed yet and no class is
    // registered to undo.
    if (!platform->registerWindowClass()) {
        showMessage("Failed To Register The Window Class.", errorCaption, failureStyle);
        return false;
    }

    if (fullScreenMode) {
        if (platform->changeDisplayMode(width, height, colourBits)) {
            platform->showCursor(false);
        } else {
            MessageAnswer answer = showMessage(
                "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode Instead?",
                "Quorvik GL", MessageYesNo | MessageIconExclamation);
            if (answer != MessageAnswer::Yes) {
                showMessage("Program Will Now Close.", errorCaption, MessageOk | MessageIconStop);
                return false;
            }
            // destroyWindow reads this too: left true, it would restore a display mode and cursor
            // that were never changed.
            fullScreenMode = false;
        }
    }

    // Every window asks for the first window's colour bits.
    if (pixelFormatRequest.colourBits == 0) pixelFormatRequest.colourBits = colourBits;

    if (!platform->createWindow(caption, width, height, fullScreenMode, pixelFormatRequest))
        return fail("Window Creation Error.");
    windowHeld = true;

    if (!platform->getDeviceContext()) return fail("Can't Create A GL Device Context.");
    deviceContextHeld = true;
    if (!platform->choosePixelFormat(pixelFormatRequest)) return fail("Can't Find A Suitable PixelFormat.");
    if (!platform->setPixelFormat()) return fail("Can't Set The PixelFormat.");
    if (!platform->createContext()) return fail("Can't Create A GL Rendering Context.");
    // Set before the context is made current, so a failure in the next step still deletes it.
    renderContextHeld = true;
    if (!platform->makeContextCurrent()) return fail("Can't Activate The GL Rendering Context.");
    contextCurrent = true;

    platform->showWindow();
    // Needed even if a size event has already come, because windowProc drops those until
    // contextCurrent is set.
    resizeView(width, height);
    if (!initScene()) return fail("Initialization Failed.");
    additionsForNewWindow();  // they start afresh with every window, after the design's scene
    return true;
}

// A release that fails is reported and the rest go on; its flag is cleared all the same, so a
// second call does not try it again.
void destroyWindow() {
    if (fullScreenMode) {
        platform->restoreDisplayMode();
        platform->showCursor(true);
    }
    if (renderContextHeld) {
        if (!platform->makeNoContextCurrent())
            showMessage("Release Of DC And RC Failed.", shutdownCaption, shutdownStyle);
        if (!platform->deleteContext())
            showMessage("Release Rendering Context Failed.", shutdownCaption, shutdownStyle);
        renderContextHeld = false;
    }
    contextCurrent = false;
    if (deviceContextHeld) {
        if (!platform->releaseDeviceContext())
            showMessage("Release Device Context Failed.", shutdownCaption, shutdownStyle);
        deviceContextHeld = false;
    }
    if (windowHeld) {
        if (!platform->destroyWindow()) showMessage("Could Not Release hWnd.", shutdownCaption, shutdownStyle);
        windowHeld = false;
    }
    // Needs no flag, since fail is reached only after the class was registered; it comes last,
    // once the window using it has been dealt with.
    if (!platform->unregisterWindowClass())
        showMessage("Could Not Unregister Class.", shutdownCaption, shutdownStyle);
}

void windowProc(const PlatformEvent& event) {
    switch (event.type) {
    case EventType::KeyDown:
        // A key outside the table is not recorded, but the additions are still called.
        if (event.key >= 0 && event.key < keyTableSize) keyboardPressed(event.key);
        additionsKeyOrPad();
        break;
    case EventType::KeyUp:
        if (event.key >= 0 && event.key < keyTableSize) keyboardReleased(event.key);
        break;
    case EventType::Minimized: windowActive = false; break;
    case EventType::Restored: windowActive = true; break;
    case EventType::Resized:
        if (contextCurrent) resizeView(event.width, event.height);
        break;
    case EventType::CloseRequested: platform->postQuit(0); break;
    case EventType::Quit: break;  // the main loop takes it before it gets here
    case EventType::PadDown:
        padPressed(event.pad, event.button);
        additionsKeyOrPad();
        break;
    case EventType::PadUp: padReleased(event.pad, event.button); break;
    case EventType::PadGone: padGone(event.pad); break;
    case EventType::FocusLost: additionsFocusLost(); break;
    case EventType::FocusGained: break;  // a paused game waits for the player's key
    case EventType::PointerDown:
    case EventType::PointerMove:
    case EventType::PointerUp:
        additionsPointer(event, clientWidth, clientHeight);
        handOnPointerKeys();
        break;
    }
}

// The angle is vertical, so a wider window shows more at the sides: 640 x 480 gives an aspect of
// 1.33.
constexpr double fieldOfView = 45.0;
constexpr double nearPlane = 0.1;
constexpr double farPlane = 100.0;

void resizeView(int width, int height) {
    // Keeps the aspect division below from dividing by zero, and clientHeight is stored as 1 too.
    if (height == 0) height = 1;
    clientWidth = width;
    clientHeight = height;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fieldOfView, double(width) / double(height), nearPlane, farPlane);
    // Leaves the modelview matrix selected, so later matrix calls do not alter the projection.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
