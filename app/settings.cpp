// settings.cpp -- reads and writes the settings file: "key = value" lines, "#" comment lines
#include "app/settings.h"

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

#include "additions/extras.h"
#ifdef _WIN32
#include "platform/windows/posix_files.h"  // last: it gives the POSIX calls below their Windows forms
#endif

#ifdef _WIN32
constexpr const char* settingsUnderConfig = "\\Tarvenna\\settings";  // under %APPDATA%
constexpr std::string_view separators = "/\\";
#else
constexpr const char* settingsUnderConfig = "/tarvenna/settings";
constexpr std::string_view separators = "/";
#endif
constexpr const char* configUnderHome = "/.config";
constexpr mode_t folderMode = 0700;  // the settings are the player's own business
constexpr mode_t fileMode = 0600;    // a kept damaged file, as private as the settings
constexpr size_t mostSettingsBytes = 16384;  // fifty times what the game writes: past it, not ours
constexpr std::string_view temporaryMark = ".new.";  // settings.new.XXXXXX: a write not yet renamed
constexpr std::string_view temporaryRandom = "XXXXXX";  // what mkostemp fills in
constexpr std::string_view damagedSuffix = ".damaged";  // then .damaged.1, .damaged.2 ...
constexpr int mostKeptDamaged = 100;  // names tried before a damaged file is left where it is
constexpr int mostLinkSteps = 40;     // the kernel's own limit on links followed in one path
constexpr size_t copyChunkBytes = 4096;  // a damaged file copied this much at a time
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";  // some editors open UTF-8 text with it
constexpr std::string_view lineEnds = "\r\n";  // LF, CRLF or a lone CR, mixed as editors leave them
constexpr std::string_view blanks = " \t";
constexpr char commentMark = '#';
constexpr char listSeparator = ',';
constexpr std::string_view writtenSeparator = ", ";
constexpr size_t settingCount = std::size(settingsList);

// What one reading of the path found there.
enum class Found {
    Settings,    // settings, an empty file too
    Nothing,     // no file yet
    Damaged,     // a file, but not settings: a mistyped line, a note, a binary
    Unreadable,  // a file this player may not read, or one that fails halfway
    NotAFile,    // a folder, a FIFO, a device
};

// What a newer game wrote that this one does not know, per row of settingsList: lesson names
// not in lessonNames, and a choice that is none of the row's names.
struct NewerValues {
    std::vector<std::string> lessons[settingCount];
    std::string choice[settingCount];  // "" when the row's value is one of its names
};

// One reading of the file. A file written by a newer game may hold keys, lessons and choices this
// one does not know. They are not damage: they are left alone, and written back as they were, so
// that going back to an older game for a while loses nothing of the newer one's.
struct FileContents {
    Found found = Found::Nothing;
    Extras values;           // the defaults unless found is Settings; a newer choice reads as the default
    std::string newerLines;  // whole "key = value" lines, each with its newline
    NewerValues newer;
    std::string why;         // what the line on stderr says of it, unless Settings
};

static std::string keptPath;     // the path as named, for what is said; "" until loadSettings named one
static std::string writtenPath;  // the file a write replaces: keptPath, or the file its links lead to
static bool pathIsLink = false;  // keptPath is a link: what it leads to is replaced only if it is settings
static bool forThisRunOnly = false;  // the file is left as it is, and the settings last this run
static Extras lastKept;  // this run's switches when the file last had them: a write changes those that differ
static std::vector<std::string> newerLessonsRead[settingCount];  // kept even if another game's write lost them
static bool saveFailureSaid = false;  // a file that cannot be written is said once a run

// ---- paths ----

static std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of(separators);
    if (slash == std::string::npos) return ".";
    return path.substr(0, slash ? slash : 1);
}

// The file the path leads to through any links, which a write replaces so that a link into a
// folder of dotfiles stays one. A link to nothing yet leads to the file it names, made there.
static std::string fileBehindLinks(const std::string& path, bool& isLink) {
    std::string file = path;
    isLink = false;
#ifndef _WIN32  // Windows' links need an administrator to make: a write there replaces a link itself
    for (int step = 0; step < mostLinkSteps; step++) {
        struct stat info;
        if (lstat(file.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return file;
        isLink = true;
        char target[PATH_MAX];
        const ssize_t length = readlink(file.c_str(), target, sizeof target);
        if (length <= 0 || size_t(length) >= sizeof target) return file;  // opening it says why
        const std::string_view named(target, size_t(length));
        file = named.front() == '/' ? std::string(named) : folderOf(file) + "/" + std::string(named);
    }
#endif
    return file;
}

// The folder locked against the other games' writes for as long as this lives: the folder rather
// than the file, as the rename that replaces the file would take a lock on it away. Where a lock is
// refused (some network file systems) a write goes on without one, as before there were locks, and
// a start removes nothing. In the browser flock does nothing and succeeds: a page is one game.
#ifdef _WIN32
class FolderLock {
public:
    FolderLock(const std::string& path, int how) : lock(lockFolder(path, !(how & LOCK_NB))) {}
    ~FolderLock() { unlockFolder(lock); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool isHeld() const { return lock != nullptr; }

private:
    void* lock;
};
#else
class FolderLock {
public:
    FolderLock(const std::string& path, int how) : folder(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (folder < 0) return;
        int result;
        do result = flock(folder, how);
        while (result != 0 && errno == EINTR);
        held = result == 0;
    }
    ~FolderLock() {
        if (folder >= 0) close(folder);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool isHeld() const { return held; }

private:
    int folder;
    bool held = false;
};
#endif

// ---- reading ----

static std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The next line of rest, without its end, which is taken off rest: "\n", "\r\n" or a lone "\r".
static std::string_view nextLine(std::string_view& rest) {
    const size_t end = rest.find_first_of(lineEnds);
    const std::string_view line = rest.substr(0, end);
    if (end == std::string_view::npos) {
        rest = {};
    } else {
        const bool crlf = rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n';
        rest.remove_prefix(end + (crlf ? 2 : 1));
    }
    return line;
}

// Lowercase letters, digits and dashes: what a key or a lesson name of any version is made of.
static bool isName(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

static void addLesson(std::vector<std::string>& lessons, std::string_view name) {
    for (const std::string& each : lessons)
        if (each == name) return;
    lessons.emplace_back(name);
}

// The whole file into text, or what was found there instead, with why filled in. Opened without
// blocking and read only if it is a regular file, so that a FIFO or a device left at the path
// cannot hold up the start.
static Found readWholeFile(const std::string& path, std::string& text, std::string& why) {
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            why = "no settings kept yet";
            return Found::Nothing;
        }
        why = std::string("cannot be read (") + std::strerror(errno) + ")";
        return Found::Unreadable;
    }
    Found found = Found::Settings;  // so far: the text is yet to be read as settings
    struct stat info;
    if (fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
        why = "not a regular file";
        found = Found::NotAFile;
    } else if (size_t(info.st_size) > mostSettingsBytes) {
        why = "too long to be settings";
        found = Found::Damaged;
    } else {
        text.resize(size_t(info.st_size));
        size_t got = 0;
        while (got < text.size()) {
            const ssize_t part = read(file, text.data() + got, text.size() - got);
            if (part < 0 && errno == EINTR) continue;
            if (part <= 0) break;
            got += size_t(part);
        }
        if (got < text.size()) {
            why = "cannot be read to its end";
            found = Found::Unreadable;
        }
    }
    close(file);
    return found;
}

static bool readOnOff(std::string_view value, bool& to) {
    if (value == "on" || value == "off") {
        to = value == "on";
        return true;
    }
    return false;
}

static bool readChoice(std::string_view value, const Setting& setting, uint8_t& to) {
    for (int choice = 0; choice < setting.choiceCount; choice++) {
        if (value != setting.choices[choice]) continue;
        to = uint8_t(choice);
        return true;
    }
    return false;
}

static bool readLessons(std::string_view list, uint32_t& taught, std::vector<std::string>& newer) {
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
            addLesson(newer, name);
        }
    }
    return true;
}

// One line into read; false, with why filled in, for a line that is damaged: neither blank, nor a
// comment, nor "key = value" with a value the key can have.
static bool readLine(std::string_view line, FileContents& read, std::string& why) {
    line = trimmed(line);
    if (line.empty() || line.front() == commentMark) return true;
    const size_t equals = line.find('=');
    const std::string_view key = equals == std::string_view::npos ? line : trimmed(line.substr(0, equals));
    if (equals == std::string_view::npos || !isName(key)) {
        why = "is not \"key = value\"";
        return false;
    }
    const std::string_view value = trimmed(line.substr(equals + 1));
    for (size_t row = 0; row < settingCount; row++) {
        const Setting& setting = settingsList[row];
        if (key != setting.key) continue;
        switch (setting.kind) {
        case SettingKind::OnOff:
            if (readOnOff(value, read.values.*setting.onOff)) return true;
            why = std::string(setting.key) + " is neither on nor off";
            return false;
        case SettingKind::Lessons:
            read.values.*setting.lessons = 0;
            read.newer.lessons[row].clear();
            if (readLessons(value, read.values.*setting.lessons, read.newer.lessons[row])) return true;
            why = std::string(setting.key) + " is not a list of lesson names";
            return false;
        case SettingKind::Choice:
            read.values.*setting.choice = 0;
            read.newer.choice[row].clear();
            if (readChoice(value, setting, read.values.*setting.choice)) return true;
            // A name this game does not offer may be a newer game's choice: this one plays with
            // the default and writes the name back as it was, unless the player chooses anew.
            if (isName(value)) {
                read.newer.choice[row] = value;
                return true;
            }
            why = std::string(setting.key) + " is none of its choices";
            return false;
        }
    }
    read.newerLines.append(line).append(1, '\n');
    return true;
}

// The file at path as it is now. A damaged file is not half used: all of it or none of it, so that
// a player who mistyped one line hears of it rather than meeting a game that is partly as they set it.
static FileContents readSettingsFile(const std::string& path) {
    FileContents read;
    std::string text;
    read.found = readWholeFile(path, text, read.why);
    if (read.found != Found::Settings) return read;
    std::string_view rest = text;
    if (rest.substr(0, byteOrderMark.size()) == byteOrderMark) rest.remove_prefix(byteOrderMark.size());
    for (int lineNumber = 1; !rest.empty(); lineNumber++) {
        std::string why;
        if (!readLine(nextLine(rest), read, why)) {
            FileContents damaged;
            damaged.found = Found::Damaged;
            damaged.why = "line " + std::to_string(lineNumber) + " " + why;
            return damaged;
        }
    }
    return read;
}

// Whether a write may replace what was found. A damaged file may, as its bytes are kept beside it
// first; not one a link leads to (a note, or as root a file of the system's), and nothing that
// could not be read: it may hold settings this player cannot see.
static bool replaceable(Found found) {
    return found == Found::Settings || found == Found::Nothing || (found == Found::Damaged && !pathIsLink);
}

// One line: what is wrong with the file, and that it is left as it is. doing: what the run does instead.
static void sayLeftAlone(const std::string& why, const char* doing) {
    const std::string file = pathIsLink ? writtenPath + ", which it links to," : std::string("the file");
    std::fprintf(stderr, "tarvenna: %s: %s; %s, and leaving %s as it is\n", keptPath.c_str(), why.c_str(), doing,
                 file.c_str());
}

// ---- writing ----

// What a Lessons row holds, for the file's own comment.
static const char* lessonsMeaning(const Setting& setting) {
    return setting.lessons == &Extras::lessonsTaught ? "the lessons already shown" : "the lessons already learnt";
}

static std::string settingsText(const Extras& values, const NewerValues& newer, const std::string& newerLines) {
    std::string text = "# Tarvenna's settings, written by the game whenever one of them changes.\n";
    const char* separator = "# ";
    for (const Setting& setting : settingsList) {
        if (setting.kind != SettingKind::OnOff) continue;
        text.append(separator).append(setting.key);
        separator = ", ";
    }
    text.append(": on or off\n");
    for (const Setting& setting : settingsList) {
        if (setting.kind != SettingKind::Choice) continue;
        text.append("# ").append(setting.key).append(":");
        for (int choice = 0; choice < setting.choiceCount; choice++) {
            const bool last = choice == setting.choiceCount - 1;
            text.append(choice == 0 ? " " : last ? " or " : ", ").append(setting.choices[choice]);
        }
        text.append("\n");
    }
    for (const Setting& setting : settingsList) {
        if (setting.kind != SettingKind::Lessons) continue;
        text.append("# ").append(setting.key).append(": ").append(lessonsMeaning(setting)).append(", of");
        for (int lesson = 0; lesson < lessonKinds; lesson++)
            text.append(lesson ? ", " : " ").append(lessonNames[lesson]);
        text.append("\n");
    }
    for (size_t row = 0; row < settingCount; row++) {
        const Setting& setting = settingsList[row];
        text.append(setting.key).append(" =");
        switch (setting.kind) {
        case SettingKind::OnOff: text.append(values.*setting.onOff ? " on" : " off"); break;
        case SettingKind::Choice:
            text.append(" ").append(newer.choice[row].empty() ? setting.choices[values.*setting.choice]
                                                                : newer.choice[row].c_str());
            break;
        case SettingKind::Lessons: {
            std::string lessons;  // ", name" for each, the first separator dropped below
            for (int lesson = 0; lesson < lessonKinds; lesson++)
                if (values.*setting.lessons >> lesson & 1u) lessons.append(writtenSeparator).append(lessonNames[lesson]);
            for (const std::string& name : newer.lessons[row]) lessons.append(writtenSeparator).append(name);
            if (!lessons.empty()) text.append(" ").append(lessons, writtenSeparator.size());
            break;
        }
        }
        text.append("\n");
    }
    text.append(newerLines);
    return text;
}

// Makes folder and every missing folder above it; false after filling in why.
static bool makeFolders(const std::string& folder, std::string& why) {
    for (size_t slash = folder.find_first_of(separators, 1);; slash = folder.find_first_of(separators, slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), folderMode) != 0 && errno != EEXIST) {
            why = "cannot make the folder " + part + " (" + std::strerror(errno) + ")";
            return false;
        }
        if (slash == std::string::npos) return true;
    }
}

static bool writeAll(int file, const char* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t part = write(file, bytes + done, count - done);
        if (part < 0 && errno == EINTR) continue;
        if (part == 0) errno = EIO;  // no progress and no reason given
        if (part <= 0) return false;
        done += size_t(part);
    }
    return true;
}

// Whether name is the file of a write into path that was never renamed: path.new.XXXXXX.
static bool isTemporaryOf(std::string_view name, std::string_view path) {
    const std::string_view base = path.substr(path.find_last_of(separators) + 1);
    if (name.size() != base.size() + temporaryMark.size() + temporaryRandom.size()) return false;
    if (name.substr(0, base.size()) != base || name.substr(base.size(), temporaryMark.size()) != temporaryMark)
        return false;
    for (char c : name.substr(base.size() + temporaryMark.size()))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

// The text into a new file beside path, flushed to the disk; its name into temporary.
static bool writeTemporary(const std::string& path, const std::string& text, std::string& temporary,
                           std::string& why) {
    temporary = path;
    temporary.append(temporaryMark).append(temporaryRandom);
    const int file = mkostemp(temporary.data(), O_CLOEXEC);
    if (file < 0) {
        why = "cannot make a file in " + folderOf(path) + " (" + std::strerror(errno) + ")";
        return false;
    }
    bool done = writeAll(file, text.data(), text.size()) && fsync(file) == 0;
    int fault = errno;
    if (close(file) != 0 && done) {
        done = false;
        fault = errno;
    }
    if (!done) {
        why = std::string("cannot write it (") + std::strerror(fault) + ")";
        unlink(temporary.c_str());
    }
    return done;
}

// Copies the file at from into the open file to, flushed to the disk.
static bool copyFile(const std::string& from, int to) {
    const int file = open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) return false;
    char chunk[copyChunkBytes];
    bool done = true;
    for (;;) {
        const ssize_t part = read(file, chunk, sizeof chunk);
        if (part < 0 && errno == EINTR) continue;
        if (part == 0) break;
        if (part < 0 || !writeAll(to, chunk, size_t(part))) {
            done = false;
            break;
        }
    }
    close(file);
    return done && fsync(to) == 0;
}

// The damaged file at path kept beside it, under settings.damaged or the first numbered name after
// it that no file has, so that nothing the player wrote is lost when it is replaced: a second name
// for the same bytes, or a copy where the file system has no hard links. Its name into keptAs.
static bool keepDamaged(const std::string& path, std::string& keptAs, std::string& why) {
    for (int number = 0; number < mostKeptDamaged; number++) {
        keptAs = path;
        keptAs.append(damagedSuffix);
        if (number) keptAs.append(".").append(std::to_string(number));
        if (link(path.c_str(), keptAs.c_str()) == 0) return true;
        if (errno == EEXIST) continue;
        const int copy = open(keptAs.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, fileMode);
        if (copy < 0 && errno == EEXIST) continue;
        if (copy < 0) {
            why = "cannot keep the damaged file as " + keptAs + " (" + std::strerror(errno) + ")";
            return false;
        }
        bool done = copyFile(path, copy);
        int fault = errno;
        if (close(copy) != 0 && done) {
            done = false;
            fault = errno;
        }
        if (done) return true;
        unlink(keptAs.c_str());
        why = "cannot keep the damaged file as " + keptAs + " (" + std::strerror(fault) + ")";
        return false;
    }
    why = "no free name beside it to keep the damaged file under";
    return false;
}

// The temporary renamed over path: a reader, or a game that starts after a crash, finds the old
// settings or the new ones, never half of either.
static bool moveIntoPlace(const std::string& temporary, const std::string& path, std::string& why) {
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        why = std::string("cannot write it (") + std::strerror(errno) + ")";
        unlink(temporary.c_str());  // the old file, if there was one, is as it was
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int directory = open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        fsync(directory);
        close(directory);
    }
    return true;
}

// This run's changes over the file as it is now, re-read under the folder's lock: a switch this
// run did not change keeps what another game may have written since, and the lessons taught in
// either are kept. False after filling in why; true also when the file is now one to leave alone.
static SharedSettings sharedThrough;  // what the host shares the file through, beside the folder's lock

// Held for the whole of a write, inside the folder's lock: the other games sharing the file wait.
class SharedHold {
public:
    SharedHold() {
        if (sharedThrough.take) sharedThrough.take();
    }
    ~SharedHold() {
        if (sharedThrough.give) sharedThrough.give();
    }
    SharedHold(const SharedHold&) = delete;
    SharedHold& operator=(const SharedHold&) = delete;
};

static bool keepChanges(std::string& why) {
    const std::string folder = folderOf(writtenPath);
    if (!makeFolders(folder, why)) return false;
    const FolderLock lock(folder, LOCK_EX);
    const SharedHold shared;
    const FileContents now = readSettingsFile(writtenPath);
    if (!replaceable(now.found)) {
        forThisRunOnly = true;
        sayLeftAlone(now.why, "keeping the settings for this run only");
        return true;
    }

    // A file that holds no settings now (removed, or spoilt in an editor since) gets all of this run's.
    Extras written = now.found == Found::Settings ? now.values : extras;
    NewerValues newer = now.newer;
    for (size_t row = 0; row < settingCount; row++) {
        const Setting& setting = settingsList[row];
        switch (setting.kind) {
        case SettingKind::OnOff:
            if (extras.*setting.onOff != lastKept.*setting.onOff) written.*setting.onOff = extras.*setting.onOff;
            break;
        case SettingKind::Choice:
            if (extras.*setting.choice != lastKept.*setting.choice) {
                written.*setting.choice = extras.*setting.choice;
                newer.choice[row].clear();
            }
            break;
        case SettingKind::Lessons:
            written.*setting.lessons |= extras.*setting.lessons;
            for (const std::string& name : newerLessonsRead[row]) addLesson(newer.lessons[row], name);
            break;
        }
    }

    std::string temporary;
    if (!writeTemporary(writtenPath, settingsText(written, newer, now.newerLines), temporary, why))
        return false;
    std::string keptAs;
    if (now.found == Found::Damaged && !keepDamaged(writtenPath, keptAs, why)) {
        unlink(temporary.c_str());
        return false;
    }
    if (!moveIntoPlace(temporary, writtenPath, why)) {
        if (!keptAs.empty()) unlink(keptAs.c_str());  // the damaged file is still where it was
        return false;
    }
    if (!keptAs.empty())
        std::fprintf(stderr, "tarvenna: %s: the damaged file is kept as %s\n", keptPath.c_str(), keptAs.c_str());
    lastKept = extras;
    return true;
}

// The files of writes that a killed or crashed game never renamed. Only while the folder's lock is
// held, so never the file of a write in progress; a start does not wait for another game's write,
// and leaves them to a later start instead.
static void removeDeadTemporaries(const std::string& path) {
    const std::string folder = folderOf(path);
    const FolderLock lock(folder, LOCK_EX | LOCK_NB);
    if (!lock.isHeld()) return;
#ifdef _WIN32
    eachFileIn(folder, [](const std::string& in, const char* name, const void* file) {
        if (isTemporaryOf(name, *static_cast<const std::string*>(file))) unlink((in + '\\' + name).c_str());
    }, &path);
#else
    DIR* entries = opendir(folder.c_str());
    if (!entries) return;
    while (const dirent* entry = readdir(entries))
        if (isTemporaryOf(entry->d_name, path)) unlinkat(dirfd(entries), entry->d_name, 0);
    closedir(entries);
#endif
}

// ---- what the header declares ----

std::string settingsPath() {
#ifdef _WIN32
    const wchar_t* roaming = _wgetenv(L"APPDATA");
    if (!roaming || !roaming[0]) return "";
    return utf8Text(roaming) + settingsUnderConfig;
#else
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + settingsUnderConfig;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + configUnderHome + settingsUnderConfig;
    return "";
#endif
}

// What loadSettings reads, before classic has its say.
static void readSettings(const std::string& path, bool classic) {
    keptPath = path;
    extras = Extras();
    lastKept = extras;
    for (std::vector<std::string>& names : newerLessonsRead) names.clear();
    pathIsLink = false;
    forThisRunOnly = false;
    saveFailureSaid = false;
    if (path.empty()) return;
    writtenPath = fileBehindLinks(path, pathIsLink);
    const FileContents read = readSettingsFile(writtenPath);
    if (!replaceable(read.found)) {
        forThisRunOnly = true;
        sayLeftAlone(read.why, "using the default settings for this run only");
        return;
    }
    // Nothing is written at the start, not even the defaults on a first one: a run that changes
    // nothing makes no file, and one with --classic leaves the folder exactly as it was.
    if (!classic) removeDeadTemporaries(writtenPath);
    if (read.found == Found::Settings) {
        extras = read.values;
        lastKept = extras;
        for (size_t row = 0; row < settingCount; row++) newerLessonsRead[row] = read.newer.lessons[row];
    } else {
        std::fprintf(stderr, "tarvenna: %s: %s; using the default settings\n", path.c_str(), read.why.c_str());
    }
}

void loadSettings(const std::string& path, bool classic) {
    readSettings(path, classic);
    if (classic) classicForThisRun();  // whatever was found, or not, at the path
}

void shareSettings(const SharedSettings& through) { sharedThrough = through; }

void classicForThisRun() {
    forThisRunOnly = true;
    extras.classic = true;
}

void saveSettings() {
    if (keptPath.empty() || forThisRunOnly) return;
    std::string why;
    if (keepChanges(why) || saveFailureSaid) return;
    std::fprintf(stderr, "tarvenna: %s: the settings are not kept: %s\n", keptPath.c_str(), why.c_str());
    saveFailureSaid = true;
}
