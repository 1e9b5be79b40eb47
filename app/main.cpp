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

static const char usage[] =
    "Usage: tarvenna [--fullscreen | --windowed] [--classic] [--data=DIR]\n"
    "                [--uncapped] [--present-log=FILE]\n"
    "       tarvenna --help | --version\n"
    "Steer a craft through a tunnel, collect orbs and throw them at viruses.\n"
    "\n"
    "  --fullscreen        start full screen without asking\n"
    "  --windowed          start in a window without asking (of the two, the last wins)\n"
    "  --classic           this run only, the game as first made: silent, the bare HUD,\n"
    "                      none of the additions\n"
    "  --data=DIR          read the pictures from DIR instead of the installed ones\n"
    "  --uncapped          draw frames as fast as the machine can, even where the display\n"
    "                      shows only some of them\n"
    "  --present-log=FILE  write the time of every presented frame to FILE at the end\n"
    "  -h, --help          show this and end\n"
    "  -V, --version       show the version and end\n"
    "\n"
    "A value may also be the next argument (--data DIR), never an empty one, and --\n"
    "ends the options. Without --fullscreen or --windowed the game asks at start\n"
    "whether to run full screen.\n"
#ifdef _WIN32
    "The settings are kept in %APPDATA%\\Tarvenna\\settings.\n";
#else
    "The settings are kept in ~/.config/tarvenna/settings ($XDG_CONFIG_HOME/tarvenna/ if set).\n"
    "See tarvenna(6).\n";
#endif

// What the command line asked for.
struct CommandLine {
    std::string folder;               // the pictures' folder; empty: found as below
    const char* presentLog = nullptr;
    bool uncapped = false;
    bool classic = false;
};

enum class Option { FullScreen, Windowed, Classic, Data, Uncapped, PresentLog, Help, Version };

struct OptionName {
    const char* name;  // after the two dashes
    char shortName;    // after one dash, or 0; only options without a value have one
    bool takesValue;
    Option option;
};

constexpr OptionName optionNames[] = {
    {"fullscreen", 0, false, Option::FullScreen}, {"windowed", 0, false, Option::Windowed},
    {"classic", 0, false, Option::Classic},       {"data", 0, true, Option::Data},
    {"uncapped", 0, false, Option::Uncapped},     {"present-log", 0, true, Option::PresentLog},
    {"help", 'h', false, Option::Help},           {"version", 'V', false, Option::Version},
};

constexpr int goOn = -1;  // the command line read to its end: play

static int usageError(const char* what, const std::string& argument) {
    std::fprintf(stderr, "tarvenna: %s '%s'\n%s", what, argument.c_str(), usage);
    return usageStatus;
}

// Does what one option says; the exit status when it ends the game here (--help, --version).
static int apply(Option option, const char* value, CommandLine& line) {
    switch (option) {
    case Option::FullScreen: startWindow = StartWindow::FullScreen; break;
    case Option::Windowed: startWindow = StartWindow::Windowed; break;
    case Option::Classic: line.classic = true; break;
    case Option::Data: line.folder = value; break;
    case Option::Uncapped: line.uncapped = true; break;
    case Option::PresentLog: line.presentLog = value; break;
    case Option::Help: std::fputs(usage, stdout); return 0;
    case Option::Version: std::printf("tarvenna %s\n", TARVENNA_VERSION); return 0;
    }
    return goOn;
}

// The options as getopt_long reads them, less its abbreviations and its reordering: --name,
// --name=VALUE or --name VALUE (the next argument, whatever it begins with, as getopt_long takes
// it), short forms that may go together (-hV), and -- to end the options. The game takes no other
// arguments, so anything else, or anything after --, is a usage error, and so is an empty value:
// --data '' would otherwise read the pictures from the working folder and --data= not. Read in
// order, so that the first fault, --help or --version ends the reading.
static int readCommandLine(int argc, char** argv, CommandLine& line) {
    bool ended = false;  // by --
    for (int i = 1; i < argc; i++) {
        const char* argument = argv[i];
        if (!ended && std::strcmp(argument, "--") == 0) {
            ended = true;
            continue;
        }
        if (ended || argument[0] != '-' || argument[1] == '\0') return usageError("unexpected argument", argument);
        if (argument[1] != '-') {
            for (const char* letter = argument + 1; *letter != '\0'; letter++) {
                const OptionName* found = nullptr;
                for (const OptionName& option : optionNames) {
                    if (option.shortName == *letter) found = &option;
                }
                if (!found) return usageError("unknown option", std::string("-") + *letter);
                const int status = apply(found->option, nullptr, line);
                if (status != goOn) return status;
            }
            continue;
        }
        const char* name = argument + 2;
        const char* equals = std::strchr(name, '=');
        const size_t length = equals ? size_t(equals - name) : std::strlen(name);
        const OptionName* found = nullptr;
        for (const OptionName& option : optionNames) {
            if (std::strlen(option.name) == length && std::strncmp(option.name, name, length) == 0) found = &option;
        }
        if (!found) return usageError("unknown option", argument);
        const char* value = equals ? equals + 1 : nullptr;
        if (value && !found->takesValue) return usageError("no value is taken by", std::string("--") + found->name);
        if (found->takesValue && !value) {
            if (i + 1 == argc) return usageError("nothing after", argument);
            value = argv[++i];
        }
        if (value && *value == '\0') return usageError("an empty value for", std::string("--") + found->name);
        const int status = apply(found->option, value, line);
        if (status != goOn) return status;
    }
    return goOn;
}

static bool isFolder(const std::string& path) {
#ifdef _WIN32
    return isFolderPath(path.c_str());
#else
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
#endif
}

// The folder of the pictures, named once for the whole run. An installed game reads the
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
    static CommandLine line;  // pictureFolder points into its folder for the whole run
#ifdef _WIN32
    useStartingConsole();  // a windowed program: --help and --version go to the console it came from
#endif
    const int status = readCommandLine(argc, argv, line);
    if (status != goOn) return status;

    // Before any window, so that a log the game could not write, or that could hold up its end,
    // is refused at once rather than found out when the player has played; after --help and
    // --version, which touch no file.
    if (line.presentLog && !SdlPlatform::logPresentsTo(line.presentLog)) return usageStatus;

    // After --help and --version, which leave the file alone; --classic then wins over it for this run.
    loadSettings(settingsPath(), line.classic);

    // Ending signals are the game's own, so that they close it cleanly, also while a box is up.
    endOnSignals();
    if (line.folder.empty()) line.folder = pictureFolderToUse();
    pictureFolder = line.folder.c_str();
    SdlPlatform sdl;
    sdl.setPacing(!line.uncapped);
    platform = &sdl;
    return runGame();
}
