// audio_test.cpp -- what the real loop plays, as SDL's disk driver writes it: sounds at their passes, N, no device, a late one, music
//
// The disk driver plays the real mix into a file at about a sound card's pace. The mix position
// relates it to the passes: soundPassFrame says where a pass's sounds start, and after every
// pass the test waits until the device has taken a buffer past that, so that no two passes'
// sounds start in the same buffer. Written into a FIFO, the driver's open waits for a reader: a
// device that takes as long as the test wants to come.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "assets/music.h"
#include "assets/sound_effects.h"
#include "flow/states.h"
#include "game/orb.h"
#include "game/player.h"
#include "game/virus.h"
#include "platform/headless/platform_headless.h"
#include "platform/keys.h"
#include "platform/mixer.h"
#include "platform/sdl/audio_sdl.h"
#include "support/child.h"
#include "support/game_driver.h"
#include "world/level.h"

namespace {

constexpr int passFrames = int(float(soundRate) * driverFrameSeconds);  // one pass of play, in frames of sound
constexpr int nearPasses = 2;              // "at its pass": within this many passes' worth of sound
constexpr int matchFrames = 2048;          // the start of a clip tells it from every other
constexpr double matchedResidual = 0.05;   // what may differ where a clip is found, as a share of its energy
constexpr auto drainPatience = std::chrono::seconds(10);  // a device that takes nothing for this long has stopped
constexpr int passLimit = 400;

// Where in [from, to] the recording holds the start of the clip (its first `frames` at most), and
// how far it is from it there.
struct Match {
    int64_t at = -1;
    double residual = 1e30;
};

Match findClip(const std::vector<int16_t>& heard, Sound sound, int64_t from, int64_t to, int64_t frames = matchFrames) {
    const SoundClip clip = soundEffect(sound);
    frames = std::min<int64_t>(frames, clip.length);
    double energy = 0.0;
    for (int i = 0; i < frames; i++) energy += double(clip.samples[i]) * double(clip.samples[i]);
    Match best;
    for (int64_t at = std::max<int64_t>(from, 0); at <= to && at + frames <= int64_t(heard.size()); at++) {
        double differs = 0.0;
        for (int i = 0; i < frames; i++) {
            const double d = double(heard[size_t(at + i)]) - double(clip.samples[i]);
            differs += d * d;
        }
        if (differs / energy < best.residual) best = {at, differs / energy};
    }
    return best;
}

// The samples of what the device played, from its first buffer on. The driver writes silence of
// its own while the device is still paused; that is cut off. Call once the sound is stopped.
std::vector<int16_t> playedOfWritten(const std::vector<char>& bytes) {
    std::vector<int16_t> samples(bytes.size() / sizeof(int16_t));
    if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(int16_t));
    const int64_t mixed = soundFramesMixed();
    EXPECT_GE(int64_t(samples.size()), mixed) << "the file lacks frames the mixer made";
    samples.erase(samples.begin(), samples.end() - std::min<int64_t>(mixed, int64_t(samples.size())));
    return samples;
}

// The game with a sound device, pass by pass.
class PassesWithSound : public ::testing::Test {
protected:
    // One frame pass, then the wait for the device to take a buffer past its sounds. Returns
    // where they start.
    int64_t heardPass() {
        game.frames(1);
        const int64_t start = soundPassFrame();
        const auto deadline = std::chrono::steady_clock::now() + drainPatience;
        while (soundFramesMixed() <= start && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_GT(soundFramesMixed(), start) << "the device stopped taking sound";
        return start;
    }

    void heardTap(int key, int64_t& start) {
        game.press(key);
        start = heardPass();
        game.release(key);
        game.settle();
    }

    GameDriver game;
};

class SoundThroughTheDisk : public PassesWithSound {
protected:
    void SetUp() override {
        file_ = testing::TempDir() + "tarvenna-sound-" + std::to_string(getpid()) + ".raw";
        soundIntoFile(file_);
        ASSERT_TRUE(game.start(driverFrameSeconds, true, effectsOnly)) << "the scene did not initialise; are the ten Data/ pictures there?";
        ASSERT_TRUE(soundOpen()) << "SDL's disk audio did not open";
    }
    void TearDown() override {
        stopSound();
        std::remove(file_.c_str());
    }

    // Everything the device played, from its first buffer on.
    std::vector<int16_t> recording() {
        stopSound();
        std::ifstream in(file_, std::ios::binary);
        return playedOfWritten({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    }

private:
    std::string file_;
};

constexpr float stageX = 1500.0f;  // a tall stretch of the first tunnel
constexpr float craftY = 280.0f;   // near its ceiling
constexpr float orbBelow = 30.0f;  // the craft falls into the orb
constexpr float stalkerY = -60.0f; // near its floor, straight below the craft
constexpr float stalkerKeeps = 300.0f;  // a distance the Stalker starts inside the band of
constexpr float stalkerHoldsFire = -3.0f;  // its firing clock: no shot of its own among the three sounds
constexpr float trailAbove = 30.0f;  // the chain's orb has swung up behind the falling craft: throw

// The craft falls into an orb, throws it once it trails above, and the orb falls onto a Stalker
// that has fled to the floor: pickup, throw and strike, each heard from its own pass.
TEST_F(SoundThroughTheDisk, pickingUpThrowingAndStrikingAStalkerSoundInThatOrderAtTheirPasses) {
    game.play();
    game.clearStage();
    currentLevel.cameraX = stageX;
    currentLevel.cameraY = craftY;
    player.x = stageX;
    player.y = craftY;
    player.vx = player.vy = 0.0f;
    Orb& orb = currentLevel.orbAt(0);
    orb = Orb(stageX, craftY - orbBelow);
    Virus& stalker = currentLevel.virusAt(0);
    stalker = Virus(VirusKind::Stalker, stageX, stalkerY);
    stalker.keepDistance = stalkerKeeps;
    stalker.timer = stalkerHoldsFire;
    stalker.activate();

    struct Heard {
        Sound sound;
        const char* name;
        int64_t pass;  // where its pass's sounds start; -1 until the world shows it happened
    };
    Heard events[] = {{Sound::OrbPickedUp, "pickup", -1}, {Sound::OrbThrown, "throw", -1}, {Sound::OrbStruck, "strike", -1}};
    bool thrown = false;
    for (int pass = 0; pass < passLimit && events[2].pass < 0; pass++) {
        if (!thrown && orb.isCarried() && orb.y > player.y + trailAbove) {
            game.press(keySpace);
            thrown = true;
        }
        const OrbState before = orb.state;
        const int hitPoints = stalker.hitPoints;
        const int64_t start = heardPass();
        if (before != OrbState::Carried && orb.isCarried()) events[0].pass = start;
        if (before != OrbState::Thrown && orb.isThrown()) events[1].pass = start;
        if (stalker.hitPoints < hitPoints) events[2].pass = start;
    }
    ASSERT_GE(events[2].pass, 0) << "the orb never struck the Stalker";
    for (int i = 0; i < nearPasses * passFrames / soundBufferFrames + 1; i++) heardPass();  // the strike is mixed

    const std::vector<int16_t> heard = recording();
    int64_t previous = -1;
    for (const Heard& e : events) {
        SCOPED_TRACE(e.name);
        ASSERT_GE(e.pass, 0) << "never seen in the world";
        const Match found = findClip(heard, e.sound, e.pass - nearPasses * passFrames, e.pass + nearPasses * passFrames);
        EXPECT_LT(found.residual, matchedResidual) << "not heard near its pass";
        EXPECT_GE(found.at, e.pass) << "heard before its pass";
        EXPECT_LE(found.at, e.pass + nearPasses * passFrames) << "heard late";
        EXPECT_GT(found.at, previous) << "heard out of order";
        previous = found.at;
    }
}

// N cuts what plays and keeps every later sound away until N comes again.
TEST_F(SoundThroughTheDisk, nSilencesWhatPlaysAndWhatComesUntilPressedAgain) {
    int64_t help = 0, off = 0, menu = 0, on = 0, helpAgain = 0;
    heardTap(keyH, help);
    ASSERT_EQ(gameState, GameState::Help);
    heardTap(keyN, off);
    heardTap(keyM, menu);
    ASSERT_EQ(gameState, GameState::Menu);
    for (int i = 0; i < passFrames / soundBufferFrames + 1; i++) heardPass();
    heardTap(keyN, on);
    heardTap(keyH, helpAgain);
    ASSERT_EQ(gameState, GameState::Help);
    while (soundFramesMixed() < helpAgain + soundEffectLength(Sound::ScreenKey)) heardPass();

    const std::vector<int16_t> heard = recording();
    EXPECT_LT(findClip(heard, Sound::ScreenKey, help, help, off - help).residual, matchedResidual)
        << "the first key was not heard up to N";
    for (int64_t at = off; at < helpAgain; at++)
        ASSERT_EQ(heard[size_t(at)], 0) << "heard " << at - off << " frames after N (the menu's key came at " << menu - off
                                       << ", N again at " << on - off << ")";
    EXPECT_LT(findClip(heard, Sound::ScreenKey, helpAgain, helpAgain).residual, matchedResidual)
        << "the key after the second N was not heard";
}

// The signal mask of a thread of this process, from /proc: bit n - 1 stands for signal n.
uint64_t blockedSignals(const std::string& task) {
    std::ifstream status("/proc/self/task/" + task + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigBlk:", 0) == 0) return std::stoull(line.substr(std::strlen("SigBlk:")), nullptr, 16);
    return 0;
}

constexpr uint64_t endingSignals = (1ull << (SIGINT - 1)) | (1ull << (SIGTERM - 1)) | (1ull << (SIGHUP - 1));

// The threads of this process whose name starts so, by their ids.
std::vector<std::string> threadsNamed(const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind(prefix, 0) == 0) found.push_back(task.path().filename());
    }
    return found;
}

// Each of these threads blocks the ending signals, and the game's thread blocks none of them: a
// signal reaches the game's thread at once, also when it waits on a message box.
void expectEndingSignalsOnlyForTheGamesThread(const std::string& prefix) {
    EXPECT_EQ(blockedSignals(std::to_string(gettid())) & endingSignals, 0u);
    const std::vector<std::string> threads = threadsNamed(prefix);
    EXPECT_FALSE(threads.empty()) << "no thread named " << prefix << "... found";
    for (const std::string& thread : threads)
        EXPECT_EQ(blockedSignals(thread) & endingSignals, endingSignals) << prefix << " thread " << thread;
}

// SDL's audio thread never takes an ending signal.
TEST_F(SoundThroughTheDisk, theAudioThreadLeavesTheEndingSignalsToTheGamesThread) {
    expectEndingSignalsOnlyForTheGamesThread("SDLAudio");
}

// SDL's disk driver writing into a FIFO: its open waits until the FIFO has a reader, as the open
// of a device that never answers would, and the test gives it one when the device is to come.
class SoundThroughAFifo : public PassesWithSound {
protected:
    void SetUp() override {
        fifo_ = testing::TempDir() + "tarvenna-sound-" + std::to_string(getpid()) + ".fifo";
        std::remove(fifo_.c_str());
        ASSERT_EQ(mkfifo(fifo_.c_str(), fifoMode), 0) << std::strerror(errno);
        soundIntoFile(fifo_);
        ASSERT_TRUE(game.start(driverFrameSeconds, true, effectsOnly)) << "the scene did not initialise; are the ten Data/ pictures there?";
        ASSERT_TRUE(soundOpening()) << "the device is there although nothing reads its FIFO";
    }
    void TearDown() override {
        listen();  // the opening ends, so that the next test's start finds none under way
        soundOpen();
        EXPECT_FALSE(soundOpening()) << "the opening did not end once its FIFO had a reader";
        recording();
        std::remove(fifo_.c_str());
    }

    // A reader for the FIFO, which lets the device's open return; it keeps what the device writes.
    void listen() {
        if (reader_ >= 0) return;
        reader_ = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);  // at once, with no writer yet
        ASSERT_GE(reader_, 0) << std::strerror(errno);
        drain_ = std::thread([this] {
            char part[fifoReadBytes];
            for (;;) {
                const ssize_t got = read(reader_, part, sizeof part);
                if (got > 0) written_.insert(written_.end(), part, part + got);
                else if (got == 0 && writerClosed_.load()) return;  // everything written has been read
                else std::this_thread::sleep_for(std::chrono::milliseconds(1));  // none yet, or no writer yet
            }
        });
    }

    // Everything the device played, from its first buffer on.
    std::vector<int16_t> recording() {
        stopSound();
        if (reader_ < 0) return {};
        writerClosed_.store(true);
        drain_.join();
        close(reader_);
        reader_ = -1;
        return playedOfWritten(written_);
    }

private:
    static constexpr mode_t fifoMode = 0600;
    static constexpr int fifoReadBytes = 4096;
    std::string fifo_;
    int reader_ = -1;
    std::thread drain_;
    std::atomic<bool> writerClosed_{false};
    std::vector<char> written_;  // the drain's until it is joined
};

// The game plays on, silent, while the device opens, and N switches the sound off meanwhile; the
// device that comes at last takes the switch and plays nothing until N comes again.
TEST_F(SoundThroughAFifo, theGamePlaysSilentWhileTheDeviceOpensAndTheDeviceTakesNsSwitchWhenItComes) {
    game.tap(keyH);
    ASSERT_EQ(gameState, GameState::Help);
    game.tap(keyN);
    game.tap(keyM);
    ASSERT_EQ(gameState, GameState::Menu);
    EXPECT_EQ(game.frames(10), 10);
    EXPECT_TRUE(soundOpening()) << "the device is there although nothing reads its FIFO";
    EXPECT_EQ(soundFramesMixed(), 0);

    listen();
    ASSERT_TRUE(soundOpen()) << "the device did not come once its FIFO had a reader";
    int64_t help = 0, on = 0, menu = 0;
    heardTap(keyH, help);
    ASSERT_EQ(gameState, GameState::Help);
    for (int i = 0; i < passFrames / soundBufferFrames + 1; i++) heardPass();
    heardTap(keyN, on);
    heardTap(keyM, menu);
    ASSERT_EQ(gameState, GameState::Menu);
    while (soundFramesMixed() < menu + soundEffectLength(Sound::ScreenKey)) heardPass();

    const std::vector<int16_t> heard = recording();
    ASSERT_GE(int64_t(heard.size()), menu + soundEffectLength(Sound::ScreenKey));
    for (int64_t at = 0; at < menu; at++)
        ASSERT_EQ(heard[size_t(at)], 0) << "heard " << at << " frames after the device came (the key under N's "
                                       << "switch came at " << help << ", N again at " << on << ")";
    EXPECT_LT(findClip(heard, Sound::ScreenKey, menu, menu).residual, matchedResidual)
        << "the key after the second N was not heard";
}

// A tune asked for while the device opens plays from the device's first buffer, faded in, at the
// music's share; nullptr fades it out to silence.
TEST_F(SoundThroughAFifo, musicAskedForWhileTheDeviceOpensPlaysOnceItComesAndStopsWhenAsked) {
    struct Hush {
        ~Hush() { platform->playMusic(nullptr); }  // the next test's device starts with none
    } hush;
    makeMusic();
    const SoundClip tune = musicClip(Tune::Menu);
    platform->playMusic(&tune);
    EXPECT_EQ(game.frames(5), 5);
    listen();
    ASSERT_TRUE(soundOpen()) << "the device did not come once its FIFO had a reader";
    const int64_t heardFrom = Mixer::musicFadeFrames, heardTo = heardFrom + matchFrames;
    while (soundFramesMixed() < heardTo) heardPass();
    platform->playMusic(nullptr);
    const int64_t silentFrom = soundFramesMixed() + Mixer::musicFadeFrames;
    while (soundFramesMixed() < silentFrom + matchFrames) heardPass();

    const std::vector<int16_t> heard = recording();
    ASSERT_GE(int64_t(heard.size()), silentFrom + matchFrames);
    for (int64_t at = heardFrom; at < heardTo; at++) {
        const int played = tune.samples[at] * int(Mixer::musicShare * 2) / 2;  // the share is a half
        ASSERT_NEAR(heard[size_t(at)], played, 1) << "frame " << at;
    }
    for (int64_t at = silentFrom; at < int64_t(heard.size()); at++) ASSERT_EQ(heard[size_t(at)], 0) << "frame " << at;
}

// Nor does the thread that opens the device, while it waits.
TEST_F(SoundThroughAFifo, theOpenerLeavesTheEndingSignalsToTheGamesThread) {
    expectEndingSignalsOnlyForTheGamesThread(soundOpenerName);
}

// Stopping the sound, or starting the game and its sound afresh, while the device opens waits
// for nothing and leaves the one opening at work; the device still comes once it can.
TEST_F(SoundThroughAFifo, stoppingOrStartingAgainMeanwhileWaitsForNothing) {
    stopSound();
    EXPECT_TRUE(soundOpening());
    ASSERT_TRUE(game.start(driverFrameSeconds, true, effectsOnly));
    EXPECT_TRUE(soundOpening());
    EXPECT_EQ(threadsNamed(soundOpenerName).size(), 1u);
    listen();
    EXPECT_TRUE(soundOpen()) << "the device did not come once its FIFO had a reader";
}

// A variable of the environment, put back as it was when the test is done with it.
class SavedVariable {
public:
    explicit SavedVariable(const char* name) : name_(name) {
        const char* value = std::getenv(name);
        if (value) value_ = value;
        had_ = value != nullptr;
    }
    ~SavedVariable() {
        if (had_) setenv(name_, value_.c_str(), 1);
        else unsetenv(name_);
    }
    SavedVariable(const SavedVariable&) = delete;
    SavedVariable& operator=(const SavedVariable&) = delete;

private:
    const char* name_;
    std::string value_;
    bool had_ = false;
};

// A machine without sound, or a driver that fails: the game starts silent and says nothing,
// neither while the device opens nor after.
TEST(NoSoundDevice, theGameStartsSilentWithoutAWordOnStderr) {
    const SavedVariable driver("SDL_AUDIODRIVER");
    const SavedVariable device("AUDIODEV");
    const SavedVariable server("PULSE_SERVER");
    const std::string noServer = "unix:" + testing::TempDir() + "tarvenna-no-such-server";
    struct Case {
        const char* what;
        const char* driver;
        const char* device;  // AUDIODEV: where ALSA is to play
        const char* server;  // PULSE_SERVER: where PulseAudio is to connect
    };
    const Case cases[] = {
        {"a driver that does not exist", "nonexistent", nullptr, nullptr},
        {"ALSA without the device it is told to use, which it complains of on stderr", "alsa", "tarvenna-no-such-device", nullptr},
        {"PulseAudio without the server it is told to use", "pulseaudio", nullptr, noServer.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        if (c.device) setenv("AUDIODEV", c.device, 1);
        else unsetenv("AUDIODEV");
        if (c.server) setenv("PULSE_SERVER", c.server, 1);
        else unsetenv("PULSE_SERVER");
        GameDriver game;
        testing::internal::CaptureStderr();
        const bool started = game.start(driverFrameSeconds, true, effectsOnly);
        const bool open = soundOpen();  // the opening has ended, and said whatever it says
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(started);
        EXPECT_FALSE(open);
        EXPECT_EQ(said, "");
        game.play();
        EXPECT_EQ(game.frames(10), 10);
        EXPECT_EQ(gameState, GameState::Playing);
    }
}

constexpr uid_t nobodyUser = 65534;  // Debian's nobody and nogroup
constexpr gid_t nobodyGroup = 65534;

// PulseAudio's library, finding no server, would start one of its own by forking the game; it
// never does. The "server" a spawn would start is a script that leaves a mark. The library never
// spawns for root, so a test run as root opens the sound as nobody, in a child.
constexpr const char* skipped = "skipped: ";

TEST(SoundServer, pulseAudioStartsNoServerOfItsOwn) {
    char pattern[] = "/tmp/tarvenna-spawn-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr) << std::strerror(errno);
    const std::filesystem::path dir = pattern;
    const std::filesystem::path home = dir / "home";  // also the runtime folder: no server socket in it
    const std::filesystem::path mark = home / "spawned";
    const std::filesystem::path daemon = dir / "pulseaudio";
    const std::filesystem::path config = dir / "client.conf";
    std::filesystem::create_directory(home);
    std::ofstream(daemon) << "#!/bin/sh\n: > '" << mark.string() << "'\nexit 1\n";
    std::ofstream(config) << "autospawn = yes\ndaemon-binary = " << daemon.string() << "\n";
    using std::filesystem::perms;
    std::filesystem::permissions(dir, perms::owner_all | perms::group_read | perms::group_exec | perms::others_read |
                                          perms::others_exec);
    std::filesystem::permissions(daemon, perms::owner_all | perms::group_read | perms::group_exec |
                                             perms::others_read | perms::others_exec);

    const std::string report = reportFromChild([&] {
        if (getuid() == 0 && (chown(home.c_str(), nobodyUser, nobodyGroup) != 0 ||
                              setresgid(nobodyGroup, nobodyGroup, nobodyGroup) != 0 ||
                              setresuid(nobodyUser, nobodyUser, nobodyUser) != 0))
            return std::string("could not leave root: ") + std::strerror(errno);
        // A system whose / only root may enter (a fresh chroot) leaves nobody nothing to read.
        if (access(config.c_str(), R_OK) != 0 || access(daemon.c_str(), X_OK) != 0)
            return std::string(skipped) + "nobody cannot reach " + dir.string() + ": " + std::strerror(errno);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
        setenv("PULSE_CLIENTCONFIG", config.c_str(), 1);
        unsetenv("PULSE_SERVER");
        unsetenv("DISPLAY");  // no server named on the X display either
        setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
        HeadlessPlatform platform;
        platform.startSound();
        platform.playClips(nullptr, 0);  // a frame pass's: the opening begins
        const bool open = soundOpen();
        if (open) return std::string("a PulseAudio server answered where there is none");
        return std::string(std::filesystem::exists(mark) ? "a server was spawned" : "");
    });
    std::filesystem::remove_all(dir);
    if (report.rfind(skipped, 0) == 0) GTEST_SKIP() << report;
    EXPECT_EQ(report, "");
}

}  // namespace
