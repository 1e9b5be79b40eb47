// audio_test.cpp -- what the real loop plays, as SDL's disk driver writes it: sounds at their passes, N, no device
//
// The disk driver plays the real mix into a file at about a sound card's pace. The mix position
// relates it to the passes: soundPassFrame says where a pass's sounds start, and after every
// pass the test waits until the device has taken a buffer past that, so that no two passes'
// sounds start in the same buffer.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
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

#include "app/audio_sdl.h"
#include "app/keys.h"
#include "assets/sound_effects.h"
#include "flow/states.h"
#include "game/orb.h"
#include "game/player.h"
#include "game/virus.h"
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

class SoundThroughTheDisk : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = testing::TempDir() + "tarvenna-sound-" + std::to_string(getpid()) + ".raw";
        soundIntoFile(file_);
        ASSERT_TRUE(game.start(driverFrameSeconds, true)) << "the scene did not initialise; are the ten Data/ pictures there?";
        ASSERT_TRUE(soundOpen()) << "SDL's disk audio did not open";
    }
    void TearDown() override {
        stopSound();
        std::remove(file_.c_str());
    }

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

    // Everything the device played, from its first buffer on. The driver writes silence of its
    // own while the device is still paused; that is cut off.
    std::vector<int16_t> recording() {
        stopSound();
        std::ifstream in(file_, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::vector<int16_t> samples(bytes.size() / sizeof(int16_t));
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(int16_t));
        const int64_t mixed = soundFramesMixed();
        EXPECT_GE(int64_t(samples.size()), mixed) << "the file lacks frames the mixer made";
        samples.erase(samples.begin(), samples.end() - std::min<int64_t>(mixed, int64_t(samples.size())));
        return samples;
    }

    GameDriver game;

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

// SDL's audio thread never takes an ending signal: the game's thread must see it at once, also
// when it waits on a message box. The game's own thread blocks nothing new.
TEST_F(SoundThroughTheDisk, theAudioThreadLeavesTheEndingSignalsToTheGamesThread) {
    const uint64_t ending = (1ull << (SIGINT - 1)) | (1ull << (SIGTERM - 1)) | (1ull << (SIGHUP - 1));
    EXPECT_EQ(blockedSignals(std::to_string(gettid())) & ending, 0u);
    int audioThreads = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("SDLAudio", 0) != 0) continue;
        audioThreads++;
        EXPECT_EQ(blockedSignals(task.path().filename()) & ending, ending) << name;
    }
    EXPECT_GT(audioThreads, 0) << "no thread of SDL's audio found";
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

// A machine without sound, or a driver that fails: the game starts silent and says nothing.
TEST(NoSoundDevice, theGameStartsSilentWithoutAWordOnStderr) {
    const SavedVariable driver("SDL_AUDIODRIVER");
    const SavedVariable device("AUDIODEV");
    struct Case {
        const char* what;
        const char* driver;
        const char* device;  // AUDIODEV: where ALSA is to play
    };
    const Case cases[] = {
        {"a driver that does not exist", "nonexistent", nullptr},
        {"ALSA without the device it is told to use, which it complains of on stderr", "alsa", "tarvenna-no-such-device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        if (c.device) setenv("AUDIODEV", c.device, 1);
        else unsetenv("AUDIODEV");
        GameDriver game;
        testing::internal::CaptureStderr();
        const bool started = game.start(driverFrameSeconds, true);
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(started);
        EXPECT_FALSE(soundOpen());
        EXPECT_EQ(said, "");
        game.play();
        EXPECT_EQ(game.frames(10), 10);
        EXPECT_EQ(gameState, GameState::Playing);
    }
}

}  // namespace
