// main_web.cpp -- the entry point in a browser tab: the settings, the pictures in the page's file system, the web platform, the game
//
// The page has no command line: the game asks the start question, and the settings fall back to
// their defaults where the tab keeps no file. When the game ends (Escape, E, a picture it could
// not read) the page shows that it ended and offers to start again.
#include <emscripten.h>

#include "app/loop.h"
#include "app/settings.h"
#include "assets/textures.h"
#include "flow/states.h"
#include "game/player.h"
#include "platform/keys.h"
#include "platform/web/platform_web.h"

EM_JS(void, tellPageEnded, (int code), {
    if (Module.tarvennaEnded) Module.tarvennaEnded(code);
});

// What a test reads from outside, as a person reads it off the screen: which screen is up, where
// the craft is, and which keys the game holds down.
extern "C" {
EMSCRIPTEN_KEEPALIVE int webGameState() { return int(gameState); }
EMSCRIPTEN_KEEPALIVE float webCraftX() { return player.x; }
EMSCRIPTEN_KEEPALIVE int webKeyHeld(int key) { return key >= 0 && key < keyTableSize && keyDown[key]; }
}

int main() {
    loadSettings(settingsPath());
    pictureFolder = "/Data";  // where the build packs Data/
    static WebPlatform web;  // outlives main: the page goes on after the game has ended
    platform = &web;
    const int code = runGame();
    tellPageEnded(code);
    return code;
}
