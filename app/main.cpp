// main.cpp -- the entry point: finds the pictures, installs the SDL platform and runs the game
#include <SDL2/SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "app/loop.h"
#include "app/platform_sdl.h"

#ifndef TARVENNA_DATA_PARENT
#define TARVENNA_DATA_PARENT "/usr/local/share/tarvenna"
#endif

static bool hasDataFolder(const std::string& parent) {
    struct stat info;
    return stat((parent + "/Data").c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The game reads "Data/..." relative to the working directory. Started from elsewhere, an installed
// game moves into the folder that holds its Data/: beside the binary's share/ first, then the
// place it was installed to.
static void findDataFolder() {
    if (hasDataFolder(".")) return;
    if (char* base = SDL_GetBasePath()) {
        std::string installed = std::string(base) + "../share/tarvenna";
        SDL_free(base);
        if (hasDataFolder(installed) && chdir(installed.c_str()) == 0) return;
    }
    if (hasDataFolder(TARVENNA_DATA_PARENT) && chdir(TARVENNA_DATA_PARENT) != 0) return;
}

int main() {
    findDataFolder();
    SdlPlatform sdl;
    platform = &sdl;
    return runGame();
}
