// settings_test.cpp -- the settings file: read back as written, damage refused in one line, written atomically
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/settings.h"
#include "flow/extras.h"
#include "support/child.h"

namespace {

namespace fs = std::filesystem;

// Each lesson owns the bit numbered by its enum value, so this mask can be compared directly with
// lessonsTaught.
constexpr uint32_t throwAndHopper = 1u << int(Lesson::Throw) | 1u << int(Lesson::Hopper);
constexpr rlim_t fullDiskBytes = 16;  // less than any settings file the game writes
// st_mode holds the file type as well, so it is masked with this before it is compared with
// privateFolder. A folder made 0755 would give 0755 and fail.
constexpr mode_t permissionBits = 0777;
constexpr mode_t privateFolder = 0700;

// The fields as one line, so that a failure shows every one of them.
std::string described(const Extras& e) {
    std::ostringstream text;
    text << "sound " << e.sound << ", music " << e.music << ", hints " << e.hints << ", pause on focus loss "
         << e.pauseOnFocusLoss << ", classic " << e.classic << ", lessons taught " << e.lessonsTaught;
    return text.str();
}

// What call printed on stderr. Through a pipe rather than a file, so that a test that limits the
// size of the files this process writes still hears it.
std::string stderrOf(const std::function<void()>& call) {
    // Nothing reads the pipe until call has returned, so what call prints must fit in the pipe's
    // buffer. More than that would leave it blocked in its write.
    int ends[2];
    if (pipe(ends) != 0) return "no pipe";
    // Text still buffered from before belongs on the real stderr, so it is pushed out before the
    // descriptor is swapped.
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(ends[1], STDERR_FILENO);
    close(ends[1]);
    call();
    std::fflush(stderr);
    // Putting the old stderr back also closes the last write end of the pipe. Without that the
    // read loop below would wait for more text and not see the end.
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string said;
    char part[256];
    // read gives 0 at the end of the pipe and -1 on an error, and either one ends the loop. A
    // message longer than 256 bytes is joined from several parts.
    for (ssize_t got; (got = read(ends[0], part, sizeof part)) > 0;) said.append(part, size_t(got));
    close(ends[0]);
    return said;
}

// One line, the game's own, saying the defaults are used, and naming the file.
void expectOneLineAboutDefaults(const std::string& said, const std::string& path) {
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    // rfind with position 0 can only match at the very start, so this is a "begins with" test.
    EXPECT_EQ(said.rfind("tarvenna: " + path, 0), 0u) << said;
    EXPECT_NE(said.find("default"), std::string::npos) << said;
}

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison in the test that asked.
std::string contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The stream is a temporary, closed at the end of the statement, so the text is in the file before
// the caller loads it. An older file at path is replaced.
void write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The order of a directory listing is not specified, so callers compare it with a list of one name
// at most.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

// Gives each test a folder of its own and a path in it. loadSettings remembers the path it was
// given and saveSettings takes none, so a test has to load before it can save. Both work on the
// global extras, which tests change directly between the two calls.
class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tarvenna-settings-XXXXXX";
        // mkdtemp writes the chosen name over the X characters, which is why pattern is a local
        // array and not a pointer to a literal.
        ASSERT_NE(mkdtemp(pattern), nullptr) << std::strerror(errno);
        folder = pattern;
        path = (folder / "settings").string();
    }
    void TearDown() override {
        stderrOf([] { loadSettings(""); });  // the next test starts with nothing remembered
        extras = Extras();
        fs::remove_all(folder);
    }

    // Loads path, and returns what was said on stderr.
    std::string load() {
        // path is looked up at the time of the call, so a test may point it elsewhere before its
        // first load.
        return stderrOf([this] { loadSettings(path); });
    }
    // Writes to the path of the latest load, and returns what was said on stderr, which is empty
    // when all went well.
    std::string save() {
        return stderrOf([] { saveSettings(); });
    }

    fs::path folder;
    std::string path;
};

TEST_F(Settings, everySwitchAndLessonSavedIsReadBackQuietly) {
    Extras changed;
    changed.sound = false;
    changed.music = false;
    changed.hints = false;
    changed.pauseOnFocusLoss = false;
    changed.classic = true;
    changed.lessonsTaught = throwAndHopper;
    for (const Extras& kept : {changed, Extras()}) {
        SCOPED_TRACE(described(kept));
        // Called for its side effect of remembering path. In the first round there is no file yet,
        // so the line about defaults is expected and dropped.
        load();
        extras = kept;
        EXPECT_EQ(save(), "");
        extras = Extras();
        // Every lesson bit is set, known or not, so a load that only adds lessons or leaves the
        // old ones fails the comparison below.
        extras.lessonsTaught = ~0u;
        EXPECT_EQ(load(), "");
        EXPECT_EQ(described(extras), described(kept));
        EXPECT_EQ(contents(path).front(), '#') << "the file opens without the comment that says what it is";
    }
}

TEST_F(Settings, aHandWrittenFileIsReadAsAPlayerMeantIt) {
    struct Case {
        const char* what;
        const char* text;
        bool sound, music;
        uint32_t lessonsTaught;
    };
    const Case cases[] = {
        {"empty", "", true, true, 0},
        {"comments and blank lines", "# mine\n\n   \n# sound = off\n", true, true, 0},
        {"spaces, tabs and CRLF", "  sound\t=  off \r\n music=off\r\n", false, false, 0},
        {"no newline at the end", "sound = off", false, true, 0},
        {"the last of a key twice", "sound = off\nsound = on\n", true, true, 0},
        {"lessons with spaces and empty entries", "lessons-taught = throw,, hopper ,\n", true, true,
         throwAndHopper},
        {"no lessons", "lessons-taught =\n", true, true, 0},
        // A newer game's keys and lessons are no damage.
        {"a key this game does not know", "volume = 7\nsound = off\n", false, true, 0},
        {"a lesson this game does not know", "lessons-taught = dodge, throw, hopper\n", true, true, throwAndHopper},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // extras is not reset between cases, so each load also has to undo the one before. The
        // CRLF case turns music off, and the next file, which does not mention music, must turn it
        // on again.
        write(path, c.text);
        EXPECT_EQ(load(), "");
        EXPECT_EQ(extras.sound, c.sound);
        EXPECT_EQ(extras.music, c.music);
        EXPECT_EQ(extras.lessonsTaught, c.lessonsTaught);
    }
}

TEST_F(Settings, aNewerGamesKeysAndLessonsSurviveASave) {
    write(path, "volume = 7\nlessons-taught = dodge, throw\n");
    load();
    extras.sound = false;
    save();
    const std::string text = contents(path);
    // The newline in front pins the key to the start of a line. It can be there because a saved
    // file opens with a comment line.
    EXPECT_NE(text.find("\nvolume = 7\n"), std::string::npos) << text;
    // The file named dodge first. The save puts the lesson this game knows in front and the
    // unknown one after it, so the order changes but nothing is lost.
    EXPECT_NE(text.find("\nlessons-taught = throw, dodge\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nsound = off\n"), std::string::npos) << text;
}

TEST_F(Settings, aDamagedFileGivesEveryDefaultAndOneLine) {
    struct Case {
        const char* what;
        std::optional<std::string> text;  // none: the path is made by prepare
        std::function<void(const std::string&)> prepare;
    };
    // The literal is in two pieces because a hex escape takes in every hex digit that follows, and
    // the E would have become part of it.
    static const char binary[] = "\x7f" "ELF\2\1\1\0\0\0\0\0sound = off\n\xff\xfe";
    // The length is given because the array has zero bytes inside, at which a plain C string would
    // end. The 1 taken off is the terminating zero.
    const std::string garbage(binary, sizeof binary - 1);
    // Several texts begin with a good line, to show that one bad line discards the good ones too.
    // Nobody opens the FIFO for writing, so a load that waited for a writer would hang the test.
    const Case cases[] = {
        {"a line that is no key = value, after good ones", "sound = off\nhints = off\nmusic off\n", {}},
        {"a value that is neither on nor off", "sound = off\nmusic = yes\n", {}},
        {"a key with no value", "sound = off\nmusic =\n", {}},
        {"a value with no key", "sound = off\n= off\n", {}},
        {"a key in capitals", "Sound = off\n", {}},
        {"lessons not separated by commas", "sound = off\nlessons-taught = throw; hopper\n", {}},
        {"not text at all", garbage, {}},
        {"far too long", "sound = off\n" + std::string(100000, '#'), {}},
        {"missing", std::nullopt, [](const std::string&) {}},
        {"a folder", std::nullopt, [](const std::string& at) { fs::create_directory(at); }},
        {"a FIFO, which must not hold up the start", std::nullopt,
         [](const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0) << std::strerror(errno); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case may have left a file or a folder here. remove_all takes either, and a
        // path with nothing at it is no error.
        fs::remove_all(path);
        if (c.text) write(path, *c.text);
        if (c.prepare) c.prepare(path);
        extras.sound = false;  // what was before is not kept either
        expectOneLineAboutDefaults(load(), path);
        EXPECT_EQ(described(extras), described(Extras()));
    }
}

TEST_F(Settings, aFileUnderAFileCannotBeReadAndIsSaidOnceAndThePlayGoesOn) {
    write(folder / "file", "");
    // A plain file stands where a folder is needed, and the system refuses that whatever the
    // permissions are, so the test also holds when run as root.
    path = (folder / "file" / "tarvenna" / "settings").string();  // nobody can make it, root neither
    expectOneLineAboutDefaults(load(), path);
    extras.sound = false;
    const std::string first = save();
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 1) << first;
    EXPECT_EQ(first.rfind("tarvenna: " + path, 0), 0u) << first;
    // Another switch changes, so there is something new to save and the silence below is not for
    // want of a change.
    extras.music = false;
    EXPECT_EQ(save(), "") << "a second failure to save was said again";
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"file"});
}

TEST_F(Settings, theFolderIsMadePrivateWithItsParentsAndHoldsNoTemporaryAfterASave) {
    const fs::path made = folder / "config" / "tarvenna";
    path = (made / "settings").string();
    load();
    for (int round = 0; round < 2; round++) {  // a new file, then one replaced
        // Sound is off in the first round and on in the second, so the second save has different
        // text to write over the first.
        extras.sound = round == 1;
        EXPECT_EQ(save(), "");
        EXPECT_EQ(namesIn(made), std::vector<std::string>{"settings"});
    }
    // Both levels were missing before the save, so both must have been made by it, each open to
    // its owner alone.
    for (const fs::path& each : {folder / "config", made}) {
        struct stat info;
        ASSERT_EQ(stat(each.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & permissionBits, privateFolder) << each;
    }
}

TEST_F(Settings, aSettingsFileThatIsALinkStaysOneAndItsTargetIsWritten) {
    const fs::path target = folder / "dotfiles" / "tarvenna-settings";
    fs::create_directory(target.parent_path());
    write(target, "sound = off\n");
    fs::create_symlink(target, path);
    load();
    extras.music = false;
    EXPECT_EQ(save(), "");
    EXPECT_TRUE(fs::is_symlink(path));
    load();
    // Sound was off only in the target and music was turned off only by the save, so the two
    // together show that the link was followed for reading and for writing.
    EXPECT_FALSE(extras.sound);
    EXPECT_FALSE(extras.music);
    EXPECT_EQ(namesIn(target.parent_path()), std::vector<std::string>{"tarvenna-settings"});
}

TEST_F(Settings, aWriteThatFailsHalfwayLeavesTheOldFileAsItWas) {
    const std::string before = "# mine\nsound = off\n";
    write(path, before);
    load();
    // A disk that fills up: no file of this process may grow past a few bytes, in a child, as the
    // limit is for good.
    const std::string said = reportFromChild([] {
        signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails instead of ending the process
        // The soft and the hard limit are both lowered, and the child then tries to save to the
        // path remembered by the load above.
        const rlimit full = {fullDiskBytes, fullDiskBytes};
        if (setrlimit(RLIMIT_FSIZE, &full) != 0) return std::string("no limit: ") + std::strerror(errno);
        extras.music = false;
        return stderrOf([] { saveSettings(); });
    });
    EXPECT_NE(said.find("tarvenna: " + path), std::string::npos) << said;
    // The old text must survive whole, so a save may not empty or overwrite the file before the
    // new text is completely written.
    EXPECT_EQ(contents(path), before);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"settings"});
}

TEST_F(Settings, classicForOneRunLeavesTheFilesOwnClassic) {
    for (const bool classicInFile : {false, true}) {
        SCOPED_TRACE(classicInFile ? "classic on in the file" : "classic off in the file");
        write(path, classicInFile ? "classic = on\n" : "classic = off\n");
        load();
        // With "classic = off" in the file, this turns extras.classic on, the save still writes
        // off, and the load after it gives off again.
        classicForThisRun();
        EXPECT_TRUE(extras.classic);
        extras.sound = false;  // a switch changes, and the file is written
        save();
        load();
        EXPECT_EQ(extras.classic, classicInFile);
        EXPECT_FALSE(extras.sound);
    }
}

// Lets a test change the two environment variables the path is made from, and puts them back
// afterwards.
class SettingsPath : public ::testing::Test {
protected:
    void SetUp() override {
        // Only variables that are set are kept, and as copies, since a later setenv may invalidate
        // the pointer getenv gave.
        for (const char* name : {"XDG_CONFIG_HOME", "HOME"})
            if (const char* value = std::getenv(name)) saved.emplace_back(name, value);
    }
    void TearDown() override {
        // Both are removed first, so one that was not set before the test, and so is not in saved,
        // ends up unset again.
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("HOME");
        for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
    }
    // Takes nullptr as "not set", which is a different case from an empty value.
    static void set(const char* name, const char* value) {
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    std::vector<std::pair<std::string, std::string>> saved;
};

TEST_F(SettingsPath, theConfigurationFolderIsXdgsWhenAbsoluteElseTheHomesElseNone) {
    struct Case {
        const char* xdgConfigHome;  // nullptr: not set
        const char* home;
        const char* path;
    };
    // An empty or relative XDG_CONFIG_HOME counts as not set and HOME is used instead. An empty or
    // relative HOME leaves no path at all, which is the empty string.
    const Case cases[] = {
        {"/cfg", "/home/p", "/cfg/tarvenna/settings"},
        {nullptr, "/home/p", "/home/p/.config/tarvenna/settings"},
        {"", "/home/p", "/home/p/.config/tarvenna/settings"},
        {"relative/cfg", "/home/p", "/home/p/.config/tarvenna/settings"},
        {"/cfg", nullptr, "/cfg/tarvenna/settings"},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
        {nullptr, "relative", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("XDG_CONFIG_HOME ") + (c.xdgConfigHome ? c.xdgConfigHome : "unset") + ", HOME " +
                     (c.home ? c.home : "unset"));
        set("XDG_CONFIG_HOME", c.xdgConfigHome);
        set("HOME", c.home);
        EXPECT_EQ(settingsPath(), c.path);
    }
}

TEST_F(SettingsPath, withNoPathNothingIsReadOrWrittenOrSaid) {
    char pattern[] = "/tmp/tarvenna-home-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    set("XDG_CONFIG_HOME", nullptr);
    set("HOME", pattern);
    // HOME is a real, empty folder here, so a load or save that looked up a path for itself would
    // leave a trace in it.
    const std::string said = stderrOf([] {
        loadSettings("");
        extras.sound = false;
        saveSettings();
    });
    EXPECT_EQ(said, "");
    EXPECT_TRUE(fs::is_empty(pattern)) << "something was written in the home";
    fs::remove_all(pattern);
    // This fixture does not reset extras, so the test puts back the switch it changed.
    extras = Extras();
}

}  // namespace
