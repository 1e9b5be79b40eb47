// replay_test.cpp -- the same keys and clock give the same world on every pass, as the recorded run did
//
// A seeded script of keys plays the real loop headless over menus, play, game overs and a window
// toggle. After every pass the whole world (state, levels, orbs, viruses, shots, craft, timers,
// the random generator) goes into a running hash; every checkpointPasses passes the hash is
// compared with tests/replay_hashes.txt, made by an earlier build. A change that is meant to
// keep the game as it was must leave them all equal. To record them anew, for a change that is
// meant to alter play:  TARVENNA_REPLAY_RECORD=1 build-test/tests/replay_test  (from the root).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "additions/pause.h"
#include "app/window.h"
#include "flow/states.h"
#include "game/animation.h"
#include "game/orb.h"
#include "game/player.h"
#include "game/projectile.h"
#include "game/random.h"
#include "game/virus.h"
#include "platform/keys.h"
#include "platform/sdl/audio_sdl.h"
#include "platform/timer.h"
#include "support/game_driver.h"
#include "world/level.h"

namespace {

constexpr int replayPasses = 6000;
constexpr int checkpointPasses = 100;
constexpr uint32_t keySeed = 20261218;
constexpr const char* hashesPath = "tests/replay_hashes.txt";

// Records without padding are hashed as they lie in memory; the others field by field.
static_assert(sizeof(Orb) == 6 * 4, "an orb's fields, without padding");
static_assert(sizeof(Virus) == 14 * 4, "a virus's fields, without padding");
static_assert(sizeof(Projectile) == 8 * 4, "a shot's fields, without padding");

class Hash {
public:
    void bytes(const void* data, size_t size) {
        const auto* at = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; i++) value_ = (value_ ^ at[i]) * prime;
    }
    template <typename T>
    void add(const T& value) {
        bytes(&value, sizeof value);
    }
    uint64_t value() const { return value_; }

private:
    static constexpr uint64_t prime = 1099511628211u;  // FNV-1a, 64 bits
    uint64_t value_ = 14695981039346656037u;
};

void hashLevel(Hash& hash, const Level& level) {
    hash.add(level.virusCount);
    hash.add(level.virusesLeft);
    hash.add(level.killableCount);
    hash.add(level.orbCount);
    hash.add(level.cameraX);
    hash.add(level.cameraY);
    hash.add(level.columnCount);
    for (int i = 0; i < level.orbCount; i++) hash.add(level.orbAt(i));
    for (int i = 0; i < level.virusCount; i++) hash.add(level.virusAt(i));
    hash.bytes(level.mesh, sizeof level.mesh);
}

void hashWorld(Hash& hash) {
    hash.add(gameState);
    hash.add(levelIndex);
    for (const Level& level : levels) hashLevel(hash, level);
    hashLevel(hash, currentLevel);
    hash.bytes(projectiles, sizeof projectiles);
    const float craft[] = {player.x,  player.y,      player.vx,   player.vy,  player.ax,
                           player.ay, player.health, player.tilt, player.spin};
    hash.add(craft);
    hash.add(player.headOrb);
    hash.add(player.throwLatch);
    hash.add(animTimer);
    hash.add(animFrame);
    hash.add(frameDelta);
    hash.add(gameRandomState());
    hash.add(fullScreenMode);
}

// The keys of the script: each pass a key may go down or, once a frame has seen it down, come
// up; D outweighs A so that play gets into the level, and P, C and M lead back into play after
// a screen.
struct ScriptKey {
    int key;
    uint32_t pressOneIn;
    uint32_t releaseOneIn;
};
constexpr ScriptKey scriptKeys[] = {
    {keyD, 6, 40}, {keyA, 60, 10}, {keyW, 12, 4}, {keyS, 90, 8},  {keySpace, 15, 3},
    {keyP, 40, 2}, {keyC, 60, 2},  {keyM, 150, 2}, {keyH, 400, 2}, {keyF1, 3000, 1},
};

class ScriptDice {
public:
    bool oneIn(uint32_t n) {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_ % n == 0;
    }

private:
    uint32_t state_ = keySeed;
};

// With the additions on, the script's P in play pauses the game. The run resumes it at once, in
// passes of its own that neither the hash nor the script's dice see, and the P key is left as
// the script holds it: a run paused and resumed must be the recorded world, pass for pass.
void resumeAtOnce(GameDriver& game, bool scriptHoldsP) {
    game.release(keyP);
    game.frames(1);  // a frame that sees the key up, so that the next press is a fresh one
    game.press(keyP);
    game.frames(1);  // the frame that resumes: it draws the scene as it stands
    if (!scriptHoldsP) {
        game.release(keyP);
        game.settle();
    }
}

// What the script made happen, so that a run that never reached it cannot pass unseen.
struct RunCounts {
    int pausesResumed = 0;
    int toggles = 0;  // F1 between a window and full screen
};

// The run's hash every everyPasses passes. Its frames take frameSeconds each.
std::vector<std::string> checkpointsOfTheRun(bool withSound, RunCounts& counts, const Extras& additions = classicGame,
                                             float frameSeconds = driverFrameSeconds,
                                             int everyPasses = checkpointPasses) {
    GameDriver game;
    if (withSound) soundIntoFile("/dev/null");
    if (!game.start(frameSeconds, withSound, additions)) return {"the game did not start"};
    if (withSound && !soundOpen()) return {"SDL's disk audio did not open"};
    game.headless().offerDisplayMode = true;  // F1 toggles between a window and full screen
    ScriptDice dice;
    bool down[keyTableSize] = {};
    int pressedAtSwap[keyTableSize] = {};
    Hash hash;
    std::vector<std::string> checkpoints;
    for (int pass = 1; pass <= replayPasses; pass++) {
        for (const ScriptKey& script : scriptKeys) {
            const bool seen = game.headless().swaps > pressedAtSwap[script.key];
            if (!down[script.key] && dice.oneIn(script.pressOneIn)) {
                game.press(script.key);
                down[script.key] = true;
                pressedAtSwap[script.key] = game.headless().swaps;
            } else if (down[script.key] && seen && dice.oneIn(script.releaseOneIn)) {
                game.release(script.key);
                down[script.key] = false;
            }
        }
        const bool wasFullScreen = fullScreenMode;
        if (!game.pass()) return {"the loop ended at pass " + std::to_string(pass)};
        if (fullScreenMode != wasFullScreen) counts.toggles++;
        hashWorld(hash);
        // The script's own key events still waiting come first: passes that handle an event
        // draw no frame, so a pause makes no difference to them.
        if (gamePaused() && !game.headless().hasQueuedEvents()) {
            resumeAtOnce(game, down[keyP]);
            counts.pausesResumed++;
        }
        if (pass % everyPasses == 0) {
            char line[64];
            std::snprintf(line, sizeof line, "%d %016llx", pass, static_cast<unsigned long long>(hash.value()));
            checkpoints.push_back(line);
        }
    }
    return checkpoints;
}

std::vector<std::string> recordedCheckpoints() {
    std::ifstream in(hashesPath);
    std::vector<std::string> recorded;
    for (std::string line; std::getline(in, line);) recorded.push_back(line);
    return recorded;
}

void expectTheRecordedRun(const std::vector<std::string>& run) {
    const std::vector<std::string> recorded = recordedCheckpoints();
    ASSERT_FALSE(recorded.empty()) << "no " << hashesPath << " (run from the repository root)";
    ASSERT_EQ(recorded.size(), run.size());
    for (size_t i = 0; i < run.size(); i++)
        ASSERT_EQ(run[i], recorded[i]) << "the world first differs from the recorded run within the "
                                       << checkpointPasses << " passes up to this checkpoint";
}

TEST(Replay, theSameKeysGiveTheSameWorldOnEveryPassAsTheRecordedRun) {
    RunCounts counts;
    const std::vector<std::string> run = checkpointsOfTheRun(false, counts);
    ASSERT_EQ(run.size(), size_t(replayPasses / checkpointPasses)) << run.front();

    if (std::getenv("TARVENNA_REPLAY_RECORD")) {
        std::ofstream out(hashesPath);
        for (const std::string& line : run) out << line << "\n";
        ASSERT_TRUE(out.good()) << "could not write " << hashesPath;
        GTEST_SKIP() << "recorded " << hashesPath;
    }
    expectTheRecordedRun(run);
    EXPECT_GT(counts.toggles, 0) << "the script never toggled the window, so F1 went untested";
}

// The sound is mixed on its own thread from what the passes report: the world never hears of it.
// Every addition is on too (lessons, the hit flash, the warning, the HUD's numbers, music, pauses
// resumed as they come): they only look at the world.
TEST(Replay, theRunWithTheSoundAndEveryAdditionOnGivesTheSameWorldOnEveryPass) {
    if (std::getenv("TARVENNA_REPLAY_RECORD")) GTEST_SKIP() << "the run without sound records";
    RunCounts counts;
    const std::vector<std::string> run = checkpointsOfTheRun(true, counts, everyAddition);
    ASSERT_EQ(run.size(), size_t(replayPasses / checkpointPasses)) << run.front();
    expectTheRecordedRun(run);
    EXPECT_GT(counts.pausesResumed, 0) << "the script never paused the game, so the pause went untested";
}

// A slower game is the same game on a slower clock: at 80 % every pass gives the world a run at
// the design's pace gives when its clock's steps are 0.8 as long, the pauses, the screens, the
// game overs and the window toggles of the script included.
TEST(Replay, aRunAtEightyPercentIsPassForPassTheRunWhoseClockStepsAreFourFifthsAsLong) {
    constexpr float frameSeconds = 0.02f;         // 20 000 counts of the headless clock ...
    constexpr float shorterFrameSeconds = 0.016f;  // ... and four fifths of them, exactly
    constexpr int eightyPercent = 2;               // gameSpeeds[2]
    static_assert(gameSpeeds[eightyPercent] == 80);
    Extras slower = everyAddition;
    slower.gameSpeed = eightyPercent;
    RunCounts slowerCounts;
    RunCounts shorterCounts;
    const std::vector<std::string> slow = checkpointsOfTheRun(false, slowerCounts, slower, frameSeconds, 1);
    const std::vector<std::string> shorter =
        checkpointsOfTheRun(false, shorterCounts, everyAddition, shorterFrameSeconds, 1);
    ASSERT_EQ(slow.size(), size_t(replayPasses)) << slow.front();
    ASSERT_EQ(shorter.size(), size_t(replayPasses)) << shorter.front();
    for (size_t i = 0; i < slow.size(); i++) ASSERT_EQ(slow[i], shorter[i]) << "the worlds part at this pass";
    EXPECT_GT(slowerCounts.toggles, 0);
    EXPECT_GT(slowerCounts.pausesResumed, 0);

    // And the pace is not the design's: the same steps at 100 % give another world.
    RunCounts designCounts;
    const std::vector<std::string> design = checkpointsOfTheRun(false, designCounts, everyAddition, frameSeconds, 1);
    EXPECT_NE(design, slow);
}

}  // namespace
