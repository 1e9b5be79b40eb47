// main.cpp -- the entry point: moves to where Data/ is, installs the SDL platform, runs the game
#include <SDL2/SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "app/loop.h"
#include "app/platform_sdl.h"
#include "app/signals.h"

static bool hasDataFolder(const std::string& parent) {
    struct stat info;
    return stat((parent + "/Data").c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The game reads "Data/..." relative to the working directory. Started from a folder without one,
// an installed game moves into the folder that holds its Data/: the one where the installation
// puts it relative to the binary first (share/tarvenna beside bin/, or share/games/tarvenna
// beside games/, so a moved installation works), then the folder it was installed to. If
// neither has one, it stays, and the first picture's message says what is missing.
static void findDataFolder() {
    if (hasDataFolder(".")) return;
    std::string candidates[2] = {"", TARVENNA_DATA_PARENT};
    if (char* base = SDL_GetBasePath()) {
        candidates[0] = std::string(base) + TARVENNA_DATA_FROM_BINARY;
        SDL_free(base);
    }
    for (const std::string& folder : candidates)
        if (!folder.empty() && hasDataFolder(folder) && chdir(folder.c_str()) == 0) return;
}

int main() {
    // Ending signals are the game's own, so that they close it cleanly, also while a box is up.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    endOnSignals();
    findDataFolder();
    SdlPlatform sdl;
    platform = &sdl;
    return runGame();
}
