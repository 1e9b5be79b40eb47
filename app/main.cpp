// main.cpp -- the entry point: reads the command line and the settings, finds the pictures, installs the SDL
// platform, runs the game
#ifdef _WIN32
// SDL's WinMain gives main() the command line in UTF-8, as the game takes every path.
#include <SDL2/SDL_main.h>

#include "platform/windows/system_windows.h"
#else
#include <sys/stat.h>
#endif

#include <cstdio>
#include <cstring>
#include <string>

#include "app/loop.h"
#include "app/settings.h"
#include "assets/textures.h"
#include "platform/sdl/platform_sdl.h"
#include "platform/signals.h"

constexpr int usageStatus = 2;  // a command line the game does not understand, or cannot follow
constexpr const char* dataEquals = "--data=";
constexpr size_t dataEqualsLength = std::char_traits<char>::length(dataEquals);

static const char usage[] =
    "Usage: tarvenna [--fullscreen | --windowed] [--classic] [--data DIR]\n"
    "                [--uncapped] [--present-log FILE]\n"
    "Steer a craft through a tunnel, collect orbs and throw them at viruses.\n"
    "\n"
    "  --fullscreen        start full screen without asking\n"
    "  --windowed          start in a window without asking (of the two, the last wins)\n"
    "  --classic           this run only, the game as first made: silent, the bare HUD,\n"
    "                      none of the additions\n"
    "  --data DIR          read the ten pictures from DIR instead of the installed ones\n"
    "  --uncapped          draw frames as fast as the machine can, even where the display\n"
    "                      shows only some of them\n"
    "  --present-log FILE  write the time of every presented frame to FILE at the end\n"
    "  --help              show this and end\n"
    "  --version           show the version and end\n"
    "\n"
    "Without --fullscreen or --windowed the game asks at start whether to run full screen.\n"
#ifdef _WIN32
    "The settings are kept in %APPDATA%\\Tarvenna\\settings.\n";
#else
    "The settings are kept in ~/.config/tarvenna/settings ($XDG_CONFIG_HOME/tarvenna/ if set).\n"
    "See tarvenna(6).\n";
#endif

static bool isFolder(const std::string& path) {
#ifdef _WIN32
    return isFolderPath(path.c_str());
#else
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
#endif
}

// The folder of the ten pictures, named once for the whole run. An installed game reads the
// pictures installed beside it (share/tarvenna beside bin/, or share/games/tarvenna beside games/,
// so that a moved installation works) whatever folder it was started from: a menu starts it in
// the home folder, which may hold a Data/ of something else. A game built but not installed reads
// the Data/ of the folder it was started from, the repository's root; failing that, the folder it
// was configured to be installed to. If none is there, "Data" stays and the first picture's
// message says what is missing.
static std::string pictureFolderToUse() {
    const std::string binary = programFolder();
    if (!binary.empty()) {
        const std::string installed = binary + TARVENNA_DATA_FROM_BINARY + "/Data";
        if (isFolder(installed)) return installed;
    }
    if (isFolder("Data")) return "Data";
    const std::string configured = std::string(TARVENNA_DATA_PARENT) + "/Data";
    return isFolder(configured) ? configured : "Data";
}

int main(int argc, char** argv) {
    static std::string folder;  // pictureFolder points into it for the whole run
    bool uncapped = false;
    bool classic = false;
    const char* presentLog = nullptr;
#ifdef _WIN32
    useStartingConsole();  // a windowed program: --help and --version go to the console it came from
#endif
    for (int i = 1; i < argc; i++) {
        const char* option = argv[i];
        if (std::strcmp(option, "--help") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (std::strcmp(option, "--version") == 0) {
            std::printf("tarvenna %s\n", TARVENNA_VERSION);
            return 0;
        }
        if (std::strcmp(option, "--data") == 0 && i + 1 < argc) {
            folder = argv[++i];
        } else if (std::strncmp(option, dataEquals, dataEqualsLength) == 0 && option[dataEqualsLength] != '\0') {
            folder = option + dataEqualsLength;
        } else if (std::strcmp(option, "--fullscreen") == 0) {
            startWindow = StartWindow::FullScreen;
        } else if (std::strcmp(option, "--windowed") == 0) {
            startWindow = StartWindow::Windowed;
        } else if (std::strcmp(option, "--classic") == 0) {
            classic = true;
        } else if (std::strcmp(option, "--uncapped") == 0) {
            uncapped = true;
        } else if (std::strcmp(option, "--present-log") == 0 && i + 1 < argc) {
            presentLog = argv[++i];
        } else {
            const bool noValue = std::strcmp(option, "--data") == 0 || std::strcmp(option, "--present-log") == 0;
            std::fprintf(stderr, "tarvenna: %s '%s'\n%s", noValue ? "nothing after" : "unknown option", option, usage);
            return usageStatus;
        }
    }

    // Before any window, so that a log the game could not write, or that could hold up its end,
    // is refused at once rather than found out when the player has played; after --help and
    // --version, which touch no file.
    if (presentLog && !SdlPlatform::logPresentsTo(presentLog)) return usageStatus;

    // After --help and --version, which leave the file alone; --classic then wins over it for this run.
    loadSettings(settingsPath(), classic);

    // Ending signals are the game's own, so that they close it cleanly, also while a box is up.
    endOnSignals();
    if (folder.empty()) folder = pictureFolderToUse();
    pictureFolder = folder.c_str();
    SdlPlatform sdl;
    sdl.setPacing(!uncapped);
    platform = &sdl;
    return runGame();
}
