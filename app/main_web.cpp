// main_web.cpp -- the entry point in a browser tab: the settings, the pictures in the page's file system, the web platform, the game
//
// The page has no command line: the game waits for the page's Play, then asks the start
// question, and the settings are kept in the browser's own storage between visits. When the game
// ends (Escape, E, a picture it could not read) the page shows that it ended and offers to start
// again.
#include <emscripten.h>

#include <string>

#include "additions/extras.h"
#include "app/loop.h"
#include "app/settings.h"
#include "assets/textures.h"
#include "flow/states.h"
#include "game/player.h"
#include "platform/keys.h"
#include "platform/web/platform_web.h"

// The settings' folder is the browser's storage (IndexedDB), read in before the settings are.
// The game writes the file as it does anywhere, and every write is stored at once.
EM_ASYNC_JS(void, keepFolderInBrowser, (const char* folder), {
    const path = UTF8ToString(folder);
    FS.mkdirTree(path);
    FS.mount(IDBFS, {}, path);
    await new Promise(done => FS.syncfs(true, done));  // a first visit finds nothing: no fault
});

// Every tab of the page shares the storage: a write holds the others off with the browser's Web
// Lock, reads the file in as they left it, and stores it before it lets them go on. Where there
// are no Web Locks (a page that is not secure) it only reads in and stores. While it waits the
// page holds back its buttons' switches: the loop takes what it just wrote as kept.
EM_ASYNC_JS(void, takeSettingsFromBrowser, (), {
    Module.tarvennaStoring = true;
    if (navigator.locks) {
        await new Promise(granted => {
            navigator.locks.request("tarvenna-settings", () => new Promise(release => {
                Module.tarvennaRelease = release;
                granted();
            }));
        });
    }
    await new Promise(done => FS.syncfs(true, done));
});

EM_ASYNC_JS(void, giveSettingsToBrowser, (), {
    await new Promise(done => FS.syncfs(false, error => {
        Module.tarvennaKept = !error;
        done();
    }));
    if (Module.tarvennaRelease) Module.tarvennaRelease();
    Module.tarvennaRelease = null;
    Module.tarvennaStoring = false;
});

static std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

EM_JS(void, tellPageEnded, (int code), {
    if (Module.tarvennaEnded) Module.tarvennaEnded(code);
});

// The page shows its Play once the game is ready, and Play is the player's first gesture, which
// the browser asks for before it lets the sound start. A page without one plays at once.
EM_ASYNC_JS(void, waitForPlay, (), {
    if (Module.tarvennaPlay) await Module.tarvennaPlay();
});

// What a test reads from outside, as a person reads it off the screen: which screen is up, where
// the craft is, and which keys the game holds down.
extern "C" {
EMSCRIPTEN_KEEPALIVE int webGameState() { return int(gameState); }
EMSCRIPTEN_KEEPALIVE float webCraftX() { return player.x; }
EMSCRIPTEN_KEEPALIVE int webKeyHeld(int key) { return key >= 0 && key < keyTableSize && keyDown[key]; }
}

// The page's sound and music buttons are N and U: they show the switches and flip them between
// two passes, and the loop then hands them on and keeps them in the settings as it does a key's.
// Classic has neither switch, and the page no buttons.
extern "C" {
EMSCRIPTEN_KEEPALIVE int webSoundOn() { return extras.sound; }
EMSCRIPTEN_KEEPALIVE int webMusicOn() { return extras.music; }
EMSCRIPTEN_KEEPALIVE void webSetSoundOn(int on) {
    if (extras.additions()) extras.sound = on != 0;
}
EMSCRIPTEN_KEEPALIVE void webSetMusicOn(int on) {
    if (extras.additions()) extras.music = on != 0;
}
EMSCRIPTEN_KEEPALIVE int webClassic() { return extras.classic; }
}

int main() {
    const std::string settings = settingsPath();
    if (!settings.empty()) keepFolderInBrowser(folderOf(settings).c_str());
    shareSettings({takeSettingsFromBrowser, giveSettingsToBrowser});
    loadSettings(settings);
    // A switch the page's buttons changed before Play is older than anything the loop will keep.
    const Extras beforePlay = extras;
    waitForPlay();
    if (!sameSettings(extras, beforePlay)) saveSettings();
    pictureFolder = "/Data";  // where the build packs Data/
    static WebPlatform web;  // outlives main: the page goes on after the game has ended
    platform = &web;
    const int code = runGame();
    tellPageEnded(code);
    return code;
}
