// settings_test.cpp -- the settings file: read back as written, damage refused in one line and kept, written atomically
// over what another game wrote meanwhile, and files that are not settings left alone
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "additions/extras.h"
#include "app/settings.h"
#include "support/child.h"

namespace {

constexpr const char* ourTemporary = "settings.new.";  // what the game's writes are named until renamed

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
         << e.pauseOnFocusLoss << ", classic " << e.classic << ", lessons taught " << e.lessonsTaught
         << ", learnt " << e.lessonsLearnt << ", start " << int(e.startMode) << ", speed " << int(e.gameSpeed);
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
    changed.lessonsLearnt = 1u << int(Lesson::Cluster);
    changed.startMode = uint8_t(StartMode::FullScreen);
    changed.gameSpeed = gameSpeedKinds - 1;
    Extras onAgain;  // every switch back as it was; a lesson once taught or learnt stays so
    onAgain.lessonsTaught = throwAndHopper;
    onAgain.lessonsLearnt = 1u << int(Lesson::Cluster);
    for (const Extras& kept : {changed, onAgain}) {
        SCOPED_TRACE(described(kept));
        load();
        extras = kept;
        EXPECT_EQ(save(), "");
        extras = Extras();
        extras.lessonsTaught = ~0u;
        extras.gameSpeed = 1;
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
        uint32_t lessonsLearnt = 0;
        StartMode start = StartMode::Ask;
        int speed = 100;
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
        // An older game's file has no lesson learnt, whatever it taught, and starts as designed.
        {"an older game's file", "sound = on\nmusic = off\nlessons-taught = throw, hopper\n", true, false,
         throwAndHopper, 0, StartMode::Ask, 100},
        {"lessons learnt beside those taught", "lessons-taught = throw\nlessons-learnt = throw, hopper\n", true, true,
         1u << int(Lesson::Throw), throwAndHopper},
        {"how to start and how fast", "start = full-screen\ngame-speed = 70\n", true, true, 0, 0,
         StartMode::FullScreen, 70},
        {"straight into a window", "start = window\n", true, true, 0, 0, StartMode::Window, 100},
        // A choice a newer game offers plays as the default here.
        {"a speed this game does not offer", "game-speed = 55\n", true, true, 0, 0, StartMode::Ask, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(path, c.text);
        EXPECT_EQ(load(), "");
        EXPECT_EQ(extras.sound, c.sound);
        EXPECT_EQ(extras.music, c.music);
        EXPECT_EQ(extras.lessonsTaught, c.lessonsTaught);
        EXPECT_EQ(extras.lessonsLearnt, c.lessonsLearnt);
        EXPECT_EQ(extras.start(), c.start);
        EXPECT_EQ(extras.speedPercent(), c.speed);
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

// A newer game's speed stays in the file until the player chooses one here.
TEST_F(Settings, aChoiceThisGameDoesNotOfferIsWrittenBackUntilThePlayerChooses) {
    write(path, "game-speed = 55\nlessons-learnt = dodge\n");
    load();
    extras.sound = false;
    save();
    std::string text = contents(path);
    EXPECT_NE(text.find("\ngame-speed = 55\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nlessons-learnt = dodge\n"), std::string::npos) << text;
    extras.gameSpeed = 2;
    save();
    text = contents(path);
    EXPECT_NE(text.find("\ngame-speed = 80\n"), std::string::npos) << text;
}

TEST_F(Settings, aDamagedFileGivesEveryDefaultAndOneLine) {
    struct Case {
        const char* what;
        std::optional<std::string> text;  // none: the path is made by prepare
        std::function<void(const std::string&)> prepare;
    };
    static const char binary[] = "\x7f" "ELF\2\1\1\0\0\0\0\0sound = off\n\xff\xfe";
    const std::string garbage(binary, sizeof binary - 1);
    const Case cases[] = {
        {"a line that is no key = value, after good ones", "sound = off\nhints = off\nmusic off\n", {}},
        {"a value that is neither on nor off", "sound = off\nmusic = yes\n", {}},
        {"a key with no value", "sound = off\nmusic =\n", {}},
        {"a value with no key", "sound = off\n= off\n", {}},
        {"a key in capitals", "Sound = off\n", {}},
        {"lessons not separated by commas", "sound = off\nlessons-taught = throw; hopper\n", {}},
        {"a choice that is no name", "sound = off\nstart = Full Screen\n", {}},
        {"a damaged line after lines that end in a lone CR", "# mine\rsound = off\rmusic = maybe\r", {}},
        {"not text at all", garbage, {}},
        {"far too long", "sound = off\n" + std::string(100000, '#'), {}},
        {"missing", std::nullopt, [](const std::string&) {}},
        {"a folder", std::nullopt, [](const std::string& at) { fs::create_directory(at); }},
        {"a FIFO, which must not hold up the start", std::nullopt,
         [](const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0) << std::strerror(errno); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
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

TEST_F(Settings, classicForOneRunReadsTheFileAndMakesOrWritesNothing) {
    struct Case {
        const char* what;
        std::optional<std::string> text;  // none: no file, nor its folder
    };
    const Case cases[] = {
        {"beside a file that is not classic", "classic = off\nsound = off\n"},
        {"beside a file that is classic", "classic = on\nsound = off\n"},
        {"with no file yet", std::nullopt},
    };
    // Classic also where nothing is read: no path at all, or one the game leaves alone.
    for (const bool folderAtPath : {false, true}) {
        SCOPED_TRACE(folderAtPath ? "a folder at the path" : "no path");
        fs::remove_all(folder / "config");
        std::string at;
        if (folderAtPath) {
            at = (folder / "config" / "tarvenna" / "settings").string();
            fs::create_directories(at);
        }
        stderrOf([&at] { loadSettings(at, true); });
        EXPECT_TRUE(extras.classic);
    }
    const std::string leftover = std::string(ourTemporary) + "Xq7Lm2";  // a killed write's
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder / "config");
        const fs::path made = folder / "config" / "tarvenna";
        path = (made / "settings").string();
        if (c.text) {
            fs::create_directories(made);
            write(path, *c.text);
            write((made / leftover).string(), "sound = o");
        }
        std::string said = stderrOf([this] {
            loadSettings(path, true);
            extras.music = false;
            saveSettings();
        });
        EXPECT_TRUE(extras.classic);
        if (c.text) {
            EXPECT_EQ(said, "");
            EXPECT_FALSE(extras.sound) << "the file was not read";
            EXPECT_EQ(contents(path), *c.text);
            const std::vector<std::string> names = namesIn(made);
            EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), (std::set<std::string>{"settings", leftover}))
                << "a classic run changed the folder";
        } else {
            expectOneLineAboutDefaults(said, path);
            EXPECT_FALSE(fs::exists(folder / "config")) << "a classic run made the settings' folder";
        }
    }
}

// What a folder holds, by name: a file's bytes, or "-> target" for a link.
std::map<std::string, std::string> held(const fs::path& at) {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::directory_iterator(at)) {
        const std::string name = entry.path().filename();
        found[name] = entry.is_symlink() ? "-> " + fs::read_symlink(entry.path()).string() : contents(entry.path());
    }
    return found;
}

constexpr std::string_view readMark = "read ";  // opens the settings an ordinary user's run read
constexpr int nobody = 65534;  // the ordinary user a test run as root becomes, where root reads anything
constexpr mode_t noPermissions = 0;
constexpr mode_t defaultFileMode = 0644;  // what an editor makes
constexpr mode_t privateFile = 0600;      // what the game makes

// A player's files, and what a run of the game leaves of them.
struct Form {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // in the settings' folder, name and bytes
    std::vector<std::pair<std::string, std::string>> links;  // name and the relative target it leads to
    std::string read;               // the settings the run starts with, as described()
    std::vector<std::string> said;  // a part of each line the whole run says on stderr, in order
    std::map<std::string, std::string> after;  // all the folder holds afterwards, as held() gives it
    std::string written = "";  // the file the game wrote, whose bytes after does not give, or "" for none
    std::string writtenHolds = "";  // what reading it gives, as described()
};

// The settings a form reads, as described(): the defaults, with the changes a form names.
std::string settingsWith(const std::function<void(Extras&)>& change) {
    Extras e;
    change(e);
    return described(e);
}

// What each run changes, so that a write is asked for twice.
void savedByTheRun(Extras& e) {
    e.hints = false;
    e.pauseOnFocusLoss = false;
}

// A run of the game on path: started, two switches changed and saved one after the other (the
// second has nothing new to say). The settings it started with, then all it said.
std::pair<std::string, std::string> playOnce(const std::string& path) {
    std::string said = stderrOf([&path] { loadSettings(path); });
    const std::string read = described(extras);
    said += stderrOf([] {
        extras.hints = false;
        saveSettings();
        extras.pauseOnFocusLoss = false;
        saveSettings();
    });
    return {read, said};
}

class SettingsOnDisk : public Settings {
protected:
    // Lays out the form's files (each with mode) in the folder, lets the game run once there, as
    // an ordinary user when asked to, and checks what is left.
    void check(const Form& form, bool asOrdinaryUser = false, mode_t mode = defaultFileMode,
               const std::function<void()>& prepare = {}) {
        SCOPED_TRACE(form.what);
        fs::remove_all(folder);
        fs::create_directory(folder);
        path = (folder / "settings").string();
        for (const auto& [name, bytes] : form.files) {
            write(folder / name, bytes);
            ASSERT_EQ(chmod((folder / name).c_str(), mode), 0) << std::strerror(errno);
        }
        for (const auto& [name, target] : form.links) fs::create_symlink(target, folder / name);
        if (prepare) prepare();

        std::pair<std::string, std::string> outcome;
        if (asOrdinaryUser && geteuid() == 0) {
            for (const fs::path& each : {folder, folder / "settings"})
                ASSERT_EQ(lchown(each.c_str(), nobody, nobody), 0) << std::strerror(errno);
            const std::string report = reportFromChild([this] {
                if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
                    return std::string("cannot become an ordinary user: ") + std::strerror(errno);
                const auto [read, said] = playOnce(path);
                return std::string(readMark) + read + "\n" + said;
            });
            if (report.rfind(readMark, 0) != 0) GTEST_SKIP() << "no ordinary user to run as: " << report;
            const size_t end = report.find('\n');
            outcome = {report.substr(readMark.size(), end - readMark.size()), report.substr(end + 1)};
        } else {
            outcome = playOnce(path);
        }
        const auto& [read, said] = outcome;

        EXPECT_EQ(read, form.read);
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), long(form.said.size())) << said;
        size_t from = 0;
        for (const std::string& part : form.said) {
            const size_t at = said.find(part, from);
            EXPECT_NE(at, std::string::npos) << "not said: " << part << "\nin: " << said;
            if (at != std::string::npos) from = said.find('\n', at);
        }
        for (const auto& [name, bytes] : form.files) {
            struct stat info;
            if (lstat((folder / name).c_str(), &info) != 0) continue;
            EXPECT_EQ(info.st_mode & permissionBits, name == form.written ? privateFile : mode) << name;
            chmod((folder / name).c_str(), privateFile);  // so that this test reads it back, as anyone
        }

        std::map<std::string, std::string> left = held(folder);
        if (!form.written.empty() && left.count(form.written)) left[form.written] = form.after.at(form.written);
        EXPECT_EQ(left, form.after);
        if (!form.written.empty()) {
            path = (folder / form.written).string();
            EXPECT_EQ(stderrOf([this] { loadSettings(path); }), "");
            EXPECT_EQ(described(extras), form.writtenHolds);
        }
    }
};

TEST_F(SettingsOnDisk, eachFormOfTheFileKeepsWhatThePlayerWrote) {
    const std::string note = "Buy milk.\nsound = off, as the neighbours asked\n";
    const std::string game = "(the game's)";  // in after: a file the game wrote
    const auto soundOff = [](Extras& e) { e.sound = false; };
    const auto soundOffSaved = [](Extras& e) {
        e.sound = false;
        savedByTheRun(e);
    };
    const auto soundAndMusicOff = [](Extras& e) { e.sound = e.music = false; };
    const auto soundAndMusicOffSaved = [](Extras& e) {
        e.sound = e.music = false;
        savedByTheRun(e);
    };
    const auto thrown = [](Extras& e) {
        e.sound = e.music = false;
        e.lessonsTaught = 1u << int(Lesson::Throw);
    };
    const auto thrownSaved = [&thrown](Extras& e) {
        thrown(e);
        savedByTheRun(e);
    };
    const Form forms[] = {
        {"a link to a player's note", {{"note", note}}, {{"settings", "note"}}, described(Extras()),
         {"for this run only, and leaving " + (folder / "note").string() + ", which it links to, as it is"},
         {{"note", note}, {"settings", "-> note"}}},
        {"a link to a damaged settings file", {{"kept", "sound = maybe\n"}}, {{"settings", "kept"}},
         described(Extras()), {"line 1 sound is neither on nor off; using the default settings for this run only"},
         {{"kept", "sound = maybe\n"}, {"settings", "-> kept"}}},
        {"a link to a good settings file", {{"kept", "sound = off\n"}}, {{"settings", "kept"}},
         settingsWith(soundOff), {}, {{"kept", game}, {"settings", "-> kept"}}, "kept", settingsWith(soundOffSaved)},
        {"a link to nothing yet", {}, {{"settings", "kept"}}, described(Extras()), {"no settings kept yet"},
         {{"kept", game}, {"settings", "-> kept"}}, "kept", settingsWith(savedByTheRun)},
        {"a damaged file", {{"settings", "sound = off\nmusic = maybe\n"}}, {}, described(Extras()),
         {"line 2", "the damaged file is kept as " + (folder / "settings.damaged").string()},
         {{"settings", game}, {"settings.damaged", "sound = off\nmusic = maybe\n"}}, "settings",
         settingsWith(savedByTheRun)},
        {"a damaged file beside earlier ones",
         {{"settings", "music = maybe\n"}, {"settings.damaged", "older\n"}, {"settings.damaged.1", "oldest\n"}},
         {},
         described(Extras()),
         {"line 1", "kept as " + (folder / "settings.damaged.2").string()},
         {{"settings", game},
          {"settings.damaged", "older\n"},
          {"settings.damaged.1", "oldest\n"},
          {"settings.damaged.2", "music = maybe\n"}},
         "settings",
         settingsWith(savedByTheRun)},
        {"a byte-order mark", {{"settings", "\xEF\xBB\xBFsound = off\n"}}, {}, settingsWith(soundOff), {},
         {{"settings", game}}, "settings", settingsWith(soundOffSaved)},
        {"CR line ends", {{"settings", "# mine\rsound = off\rmusic = off\r"}}, {}, settingsWith(soundAndMusicOff), {},
         {{"settings", game}}, "settings", settingsWith(soundAndMusicOffSaved)},
        {"mixed line ends", {{"settings", "sound = off\r\n# mine\rmusic = off\nlessons-taught = throw\r"}}, {},
         settingsWith(thrown), {}, {{"settings", game}}, "settings", settingsWith(thrownSaved)},
    };
    for (const Form& form : forms) check(form);
}

// A write killed halfway leaves its file; the next start removes it, and nothing of the player's
// with a name like it.
TEST_F(SettingsOnDisk, whatAKilledWriteLeftIsRemovedAtTheNextStart) {
    const Form form = {"a killed write",
                       {{"settings", "sound = off\n"}, {"settings.backup", "sound = on\n"}, {"settings.new", "mine\n"}},
                       {},
                       settingsWith([](Extras& e) { e.sound = false; }),
                       {},
                       {{"settings", "(the game's)"}, {"settings.backup", "sound = on\n"}, {"settings.new", "mine\n"}},
                       "settings",
                       settingsWith([](Extras& e) {
                           e.sound = false;
                           savedByTheRun(e);
                       })};
    check(form, false, defaultFileMode, [this] {
        const std::string died = reportFromChild([this] {
            loadSettings(path);
            const rlimit tiny = {fullDiskBytes, fullDiskBytes};
            if (setrlimit(RLIMIT_FSIZE, &tiny) != 0) return std::string("no limit: ") + std::strerror(errno);
            extras.music = false;
            saveSettings();  // the file grows past the limit, and the kernel ends the process
            return std::string("the write was not killed");
        });
        EXPECT_NE(died.find("child killed"), std::string::npos) << died;
        bool left = false;
        for (const std::string& name : namesIn(folder)) left = left || name.rfind(ourTemporary, 0) == 0;
        ASSERT_TRUE(left) << "the killed write left no file to remove";
    });
}

// Root reads anything: the file is unreadable only to an ordinary user, which the test becomes.
TEST_F(SettingsOnDisk, anUnreadableFileIsLeftAsItIsAndTheSettingsLastThisRun) {
    const Form form = {"an unreadable file", {{"settings", "sound = off\n"}}, {}, described(Extras()),
                       {"cannot be read (Permission denied); using the default settings for this run only"},
                       {{"settings", "sound = off\n"}}};
    check(form, true, noPermissions);
}

// A second game on the same file, in a process of its own: it starts at once, and saves its
// change only when told to.
class OtherGame {
public:
    OtherGame(const std::string& path, std::function<void()> change) {
        if (pipe(loaded) != 0 || pipe(go) != 0) return;
        child = fork();
        if (child != 0) {
            char byte;
            EXPECT_EQ(::read(loaded[0], &byte, 1), 1) << "the other game did not start";
            return;
        }
        stderrOf([&path] { loadSettings(path); });
        EXPECT_EQ(::write(loaded[1], "!", 1), 1);
        char byte;
        if (::read(go[0], &byte, 1) == 1) {
            change();
            stderrOf([] { saveSettings(); });
        }
        _exit(0);  // skips the leak check of a forked copy
    }
    ~OtherGame() {
        for (int end : {loaded[0], loaded[1], go[0], go[1]})
            if (end >= 0) close(end);
    }
    void save() {
        EXPECT_EQ(::write(go[1], "!", 1), 1);
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other game failed";
    }

private:
    pid_t child = -1;
    int loaded[2] = {-1, -1};
    int go[2] = {-1, -1};
};

TEST_F(Settings, twoGamesAtOnceKeepEachOthersChanges) {
    for (const bool thisGameSavesFirst : {true, false}) {
        SCOPED_TRACE(thisGameSavesFirst ? "this game saves first" : "the other game saves first");
        write(path, "volume = 7\nlessons-taught = hopper, dodge\n");
        load();
        OtherGame other(path, [] {
            extras.music = false;
            extras.lessonsTaught |= 1u << int(Lesson::Throw);
        });
        extras.sound = false;
        if (thisGameSavesFirst) {
            save();
            other.save();
        } else {
            other.save();
            save();
        }
        EXPECT_EQ(load(), "");
        Extras both;
        both.sound = false;
        both.music = false;
        both.lessonsTaught = 1u << int(Lesson::Hopper) | 1u << int(Lesson::Throw);
        EXPECT_EQ(described(extras), described(both));
        const std::string text = contents(path);
        EXPECT_NE(text.find("\nvolume = 7\n"), std::string::npos) << text;
        EXPECT_NE(text.find("dodge"), std::string::npos) << text;
    }
}

TEST_F(Settings, aSwitchSavedEarlierIsNotWrittenAgainOverAnotherGamesChange) {
    write(path, "");
    load();
    extras.sound = false;
    save();
    OtherGame other(path, [] { extras.sound = true; });
    other.save();
    extras.hints = false;  // this game's sound is still off, but it changed nothing of it since
    save();
    load();
    EXPECT_TRUE(extras.sound);
    EXPECT_FALSE(extras.hints);
}

TEST_F(Settings, aFileSpoiltWhileTheGameRunsIsKeptAndGetsAllOfThisRunsSettings) {
    write(path, "sound = off\n");
    load();
    const std::string spoilt = "sound = of\n";
    write(path, spoilt);
    extras.music = false;
    const std::string said = save();
    EXPECT_NE(said.find("kept as " + path + ".damaged"), std::string::npos) << said;
    EXPECT_EQ(contents(path + ".damaged"), spoilt);
    load();
    EXPECT_FALSE(extras.sound) << "the switch this run read was lost with the spoilt file";
    EXPECT_FALSE(extras.music);
}

// Another game's write in progress, as far as the lock says: the folder locked from another file.
class WriteInProgress {
public:
    explicit WriteInProgress(const fs::path& folder) : held(open(folder.c_str(), O_RDONLY | O_DIRECTORY)) {
        EXPECT_EQ(flock(held, LOCK_EX), 0) << std::strerror(errno);
    }
    ~WriteInProgress() { end(); }
    void end() {
        if (held >= 0) close(held);
        held = -1;
    }

private:
    int held;
};

TEST_F(Settings, aStartLeavesTheFileOfAWriteInProgress) {
    write(path, "sound = off\n");
    const fs::path writing = folder / "settings.new.Ab3dE9";
    write(writing, "# Tarvenna's set");
    WriteInProgress other(folder);
    EXPECT_EQ(load(), "") << "a start waited for, or failed on, another game's write";
    EXPECT_TRUE(fs::exists(writing)) << "the file of a write in progress was removed";
    other.end();
    load();
    EXPECT_FALSE(fs::exists(writing)) << "a write no longer in progress left its file";
}

// Whether /proc/locks shows the process waiting for a lock.
bool waitingForALock(pid_t process) {
    std::ifstream locks("/proc/locks");
    const std::string waiter = "-> FLOCK  ADVISORY  WRITE " + std::to_string(process) + " ";
    for (std::string line; std::getline(locks, line);)
        if (line.find(waiter) != std::string::npos) return true;
    return false;
}

constexpr useconds_t lockPollMicroseconds = 1000;

TEST_F(Settings, aWriteWaitsForAnotherGamesWriteToEnd) {
    if (!fs::exists("/proc/locks")) GTEST_SKIP() << "no /proc/locks to see a process wait for a lock";
    const std::string before = "sound = off\n";
    write(path, before);
    WriteInProgress other(folder);
    const pid_t child = fork();
    if (child == 0) {
        other.end();  // the lock belongs to the open folder, which the child shares until it lets go
        stderrOf([this] { loadSettings(path); });
        extras.music = false;
        stderrOf([] { saveSettings(); });
        _exit(0);
    }
    int status = 0;
    bool ended = false;
    while (!waitingForALock(child) && !ended) {
        ended = waitpid(child, &status, WNOHANG) == child;
        usleep(lockPollMicroseconds);
    }
    EXPECT_FALSE(ended) << "the write went on without the folder's lock";
    EXPECT_EQ(contents(path), before);
    other.end();
    if (!ended) {
        EXPECT_EQ(waitpid(child, &status, 0), child);
    }
    load();
    EXPECT_FALSE(extras.sound);
    EXPECT_FALSE(extras.music);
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
