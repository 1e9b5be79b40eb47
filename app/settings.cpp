// settings.cpp -- reads and writes the settings file: "key = value" lines, "#" comment lines
#include "app/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "flow/extras.h"

constexpr const char* settingsUnderConfig = "/tarvenna/settings";
constexpr const char* configUnderHome = "/.config";
constexpr mode_t folderMode = 0700;  // the settings are the player's own business
constexpr size_t mostSettingsBytes = 16384;  // fifty times what the game writes: past it, not ours
constexpr const char* temporarySuffix = ".XXXXXX";
constexpr std::string_view blanks = " \t\r";
constexpr char commentMark = '#';
constexpr char listSeparator = ',';
constexpr std::string_view writtenSeparator = ", ";
constexpr const char* lessonsKey = "lessons-taught";

// The on/off switches, by the key the file keeps each under.
struct Switch {
    const char* key;
    bool Extras::*value;
};
constexpr Switch switches[] = {
    {"sound", &Extras::sound},
    {"music", &Extras::music},
    {"hints", &Extras::hints},
    {"pause-on-focus-loss", &Extras::pauseOnFocusLoss},
    {"classic", &Extras::classic},
};

static std::string keptPath;  // where saveSettings writes; "" until loadSettings named a file
// A file written by a newer game may hold keys and lessons this one does not know. They are not
// damage: they are left alone, and written back as they were, so that going back to an older game
// for a while loses nothing of the newer one's.
static std::string newerLines;    // whole "key = value" lines, each with its newline
static std::string newerLessons;  // ", name" for each lesson name not in lessonNames
static bool classicInFile = false;          // the file's own classic, which --classic leaves alone
static bool classicOnlyThisRun = false;     // --classic was given
static bool saveFailureSaid = false;        // a file that cannot be written is said once a run

// ---- reading ----

static std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Lowercase letters, digits and dashes: what a key or a lesson name of any version is made of.
static bool isName(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

static void saySettingsIgnored(const std::string& path, const char* why) {
    std::fprintf(stderr, "tarvenna: %s: %s; using the default settings\n", path.c_str(), why);
}

// The whole file, or false after saying why not. Opened without blocking and read only if it is a
// regular file, so that a FIFO or a device left at the path cannot hold up the start.
static bool fileMissing = false;  // the last read found no file at all

static bool readWholeFile(const std::string& path, std::string& text) {
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) {
        if (errno == ENOENT) {
            fileMissing = true;
            saySettingsIgnored(path, "no settings kept yet");
        } else {
            const std::string why = std::string("cannot be read (") + std::strerror(errno) + ")";
            saySettingsIgnored(path, why.c_str());
        }
        return false;
    }
    struct stat info;
    const char* fault = nullptr;
    if (fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
        fault = "not a regular file";
    } else if (size_t(info.st_size) > mostSettingsBytes) {
        fault = "too long to be settings";
    } else {
        text.resize(size_t(info.st_size));
        size_t got = 0;
        while (got < text.size()) {
            const ssize_t part = read(file, text.data() + got, text.size() - got);
            if (part < 0 && errno == EINTR) continue;
            if (part <= 0) break;
            got += size_t(part);
        }
        if (got < text.size()) fault = "cannot be read to its end";
    }
    close(file);
    if (fault) saySettingsIgnored(path, fault);
    return fault == nullptr;
}

static bool readOnOff(std::string_view value, bool& to) {
    if (value == "on" || value == "off") {
        to = value == "on";
        return true;
    }
    return false;
}

static bool readLessons(std::string_view list, uint32_t& taught, std::string& newer) {
    while (!list.empty()) {
        const size_t end = list.find(listSeparator);
        const std::string_view name = trimmed(list.substr(0, end));
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
        if (name.empty()) continue;  // "a,,b" or a list that ends with a comma: nothing lost
        if (!isName(name)) return false;
        int lesson = 0;
        while (lesson < lessonKinds && name != lessonNames[lesson]) lesson++;
        if (lesson < lessonKinds) {
            taught |= 1u << lesson;
        } else {
            const std::string entry = std::string(writtenSeparator).append(name);
            if (newer.find(entry) == std::string::npos) newer.append(entry);
        }
    }
    return true;
}

// One line into read; false, with why filled in, for a line that is damaged: neither blank, nor a
// comment, nor "key = value" with a value the key can have.
static bool readLine(std::string_view line, Extras& read, std::string& why) {
    line = trimmed(line);
    if (line.empty() || line.front() == commentMark) return true;
    const size_t equals = line.find('=');
    const std::string_view key = equals == std::string_view::npos ? line : trimmed(line.substr(0, equals));
    if (equals == std::string_view::npos || !isName(key)) {
        why = "is not \"key = value\"";
        return false;
    }
    const std::string_view value = trimmed(line.substr(equals + 1));
    for (const Switch& entry : switches) {
        if (key != entry.key) continue;
        if (readOnOff(value, read.*entry.value)) return true;
        why = std::string(entry.key) + " is neither on nor off";
        return false;
    }
    if (key == lessonsKey) {
        read.lessonsTaught = 0;
        newerLessons.clear();
        if (readLessons(value, read.lessonsTaught, newerLessons)) return true;
        why = std::string(lessonsKey) + " is not a list of lesson names";
        return false;
    }
    newerLines.append(line).append(1, '\n');
    return true;
}

// ---- writing ----

static std::string settingsText() {
    std::string text =
        "# Tarvenna's settings, written by the game whenever one of them changes.\n"
        "# sound, music, hints, pause-on-focus-loss, classic: on or off\n"
        "# lessons-taught: the lessons already shown, of";
    for (int lesson = 0; lesson < lessonKinds; lesson++)
        text.append(lesson ? ", " : " ").append(lessonNames[lesson]);
    text.append("\n");
    for (const Switch& entry : switches) {
        bool on = extras.*entry.value;
        if (entry.value == &Extras::classic && classicOnlyThisRun) on = classicInFile;
        text.append(entry.key).append(" = ").append(on ? "on" : "off").append("\n");
    }
    std::string lessons;  // ", name" for each, the first separator dropped below
    for (int lesson = 0; lesson < lessonKinds; lesson++)
        if (extras.taught(Lesson(lesson))) lessons.append(writtenSeparator).append(lessonNames[lesson]);
    lessons.append(newerLessons);
    text.append(lessonsKey).append(" =");
    if (!lessons.empty()) text.append(" ").append(lessons, writtenSeparator.size());
    text.append("\n").append(newerLines);
    return text;
}

// Makes folder and every missing folder above it; false after filling in why.
static bool makeFolders(const std::string& folder, std::string& why) {
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), folderMode) != 0 && errno != EEXIST) {
            why = "cannot make the folder " + part + " (" + std::strerror(errno) + ")";
            return false;
        }
        if (slash == std::string::npos) return true;
    }
}

static bool writeAll(int file, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t part = write(file, text.data() + done, text.size() - done);
        if (part < 0 && errno == EINTR) continue;
        if (part == 0) errno = EIO;  // no progress and no reason given
        if (part <= 0) return false;
        done += size_t(part);
    }
    return true;
}

// The text into a new file beside path, flushed to the disk, then renamed over path: a reader, or
// a game that starts after a crash, finds the old settings or the new ones, never half of either.
static bool replaceFile(const std::string& path, const std::string& text, std::string& why) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash ? slash : 1);
    if (slash != std::string::npos && !makeFolders(folder, why)) return false;
    std::string temporary = path + temporarySuffix;
    const int file = mkostemp(temporary.data(), O_CLOEXEC);
    if (file < 0) {
        why = "cannot make a file in " + folder + " (" + std::strerror(errno) + ")";
        return false;
    }
    bool done = writeAll(file, text) && fsync(file) == 0;
    int fault = errno;
    if (close(file) != 0 && done) {
        done = false;
        fault = errno;
    }
    if (done && rename(temporary.c_str(), path.c_str()) != 0) {
        done = false;
        fault = errno;
    }
    if (!done) {
        why = std::string("cannot write it (") + std::strerror(fault) + ")";
        unlink(temporary.c_str());  // the old file, if there was one, is as it was
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int directory = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        fsync(directory);
        close(directory);
    }
    return true;
}

// A settings file that is a link (into a folder of dotfiles, say) stays one: the new file replaces
// the file the link leads to, beside it. A path to nothing yet is written as it is.
static std::string fileBehindLinks(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return path;
    const std::string target = resolved;
    std::free(resolved);
    return target;
}

// ---- what the header declares ----

std::string settingsPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + settingsUnderConfig;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + configUnderHome + settingsUnderConfig;
    return "";
}

void loadSettings(const std::string& path) {
    keptPath = path;
    extras = Extras();
    newerLines.clear();
    newerLessons.clear();
    classicInFile = false;
    classicOnlyThisRun = false;
    saveFailureSaid = false;
    std::string text;
    if (path.empty()) return;
    fileMissing = false;
    if (!readWholeFile(path, text)) {
        // The first start writes the defaults down, so that the line is said only once.
        if (fileMissing) saveSettings();
        return;
    }

    // A damaged file is not half used: all of it or none of it, so that a player who mistyped one
    // line hears of it rather than meeting a game that is partly as they set it.
    Extras read;
    std::string_view rest = text;
    for (int lineNumber = 1; !rest.empty(); lineNumber++) {
        const size_t end = rest.find('\n');
        std::string why;
        if (!readLine(rest.substr(0, end), read, why)) {
            const std::string where = "line " + std::to_string(lineNumber) + " " + why;
            saySettingsIgnored(path, where.c_str());
            newerLines.clear();
            newerLessons.clear();
            return;
        }
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    extras = read;
    classicInFile = read.classic;
}

void classicForThisRun() {
    classicOnlyThisRun = true;
    extras.classic = true;
}

void saveSettings() {
    if (keptPath.empty()) return;
    std::string why;
    if (replaceFile(fileBehindLinks(keptPath), settingsText(), why) || saveFailureSaid) return;
    std::fprintf(stderr, "tarvenna: %s: the settings are not kept: %s\n", keptPath.c_str(), why.c_str());
    saveFailureSaid = true;
}
