// soak_test.cpp -- many frames of random keys through the real loop, over both levels, every state checked
//
// The test command runs a short soak. The long one, from the repository root:
//   TARVENNA_SOAK_FRAMES=100000 SDL_VIDEODRIVER=offscreen build-test/tests/soak_test
// (any build's tests/soak_test will do; drawing takes most of the time, so Release is little faster).
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "flow/states.h"
#include "game/animation.h"
#include "game/levels.h"
#include "game/orb.h"
#include "game/player.h"
#include "game/projectile.h"
#include "game/virus.h"
#include "platform/keys.h"
#include "platform/timer.h"
#include "support/game_driver.h"
#include "world/level.h"

namespace {

constexpr long defaultFrames = 15000;     // well under a minute in the sanitizer build
constexpr unsigned watchdogSeconds = 20;  // far beyond any pass, window toggles included
constexpr uint32_t keySeed = 5;           // its short run meets every screen a few times
constexpr int reportedFaults = 5;         // of the first faulty frame; the soak stops there

constexpr int orbRoom[levelCount] = {firstLevelOrbRoom, secondLevelOrbRoom};
constexpr int virusRoom[levelCount] = {firstLevelVirusRoom, secondLevelVirusRoom};
constexpr int largestOrbRoom = orbRoom[1];
constexpr int largestVirusRoom = virusRoom[1];

// Random keys never clear a level, so after this many world steps (drawn between the two) the
// soak destroys what is left of it. Most game overs come on level 1, which gets the longer play;
// level 2 is kept short so that its end comes round often.
constexpr int shortestPlay[levelCount] = {300, 300};
constexpr int longestPlay[levelCount] = {2400, 1500};

const char* stateName(GameState state) {
    const char* const names[] = {"Menu", "Help", "Controls", "Playing", "GameOver", "LevelCompleted", "GameCompleted"};
    const int i = int(state);
    return i >= 0 && i < int(std::size(names)) ? names[i] : "an unknown state";
}

// ---- the watchdog ----

volatile sig_atomic_t watchedFrame = 0;

// Only async-signal-safe calls here: the number is formatted by hand.
void passHung(int) {
    char text[64] = "soak: a pass did not return, frame ";
    int at = 0;
    while (text[at]) at++;
    char digits[16];
    int count = 0;
    long frame = watchedFrame;
    do {
        digits[count++] = char('0' + frame % 10);
        frame /= 10;
    } while (frame > 0 && count < 15);
    while (count > 0) text[at++] = digits[--count];
    text[at++] = '\n';
    ssize_t written = write(STDERR_FILENO, text, size_t(at));
    (void)written;
    abort();
}

void installWatchdog() {
    struct sigaction action = {};
    action.sa_handler = passHung;
    sigaction(SIGALRM, &action, nullptr);
}

// ---- the keys ----

// The soak's own generator: the game's draws must stay the game's.
class KeyDice {
public:
    explicit KeyDice(uint32_t seed) : state_(seed) {}
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    bool oneIn(int n) { return next() % uint32_t(n) == 0; }
    int between(int lo, int hi) { return lo + int(next() % uint32_t(hi - lo + 1)); }

private:
    uint32_t state_;
};

// While up, a key goes down with a chance of one in pressOneIn each frame (lowOneIn while the
// craft flies below the tunnel's middle) and stays down for shortest to longest frames. D
// outweighs A so that the craft works its way into the level, and W keeps it near the middle,
// where the orbs lie.
struct KeyHabit {
    int key;
    int pressOneIn;
    int lowOneIn;
    int shortest;
    int longest;
};

constexpr KeyHabit habits[] = {
    {keyD, 5, 5, 30, 300},
    {keyA, 200, 200, 5, 40},
    {keyW, 40, 3, 1, 12},
    {keyS, 200, 200, 5, 30},
    {keySpace, 12, 12, 1, 8},
    {keyP, 50, 50, 1, 5},
    {keyH, 300, 300, 1, 10},
    {keyC, 80, 80, 1, 10},
    {keyM, 120, 120, 1, 5},
    {keyE, 100, 100, 1, 3},     // ends the program from the menu; the soak starts it again
    {keyF1, 8000, 8000, 1, 3},  // a new window and both levels rebuilt
    {keyEscape, 40000, 40000, 1, 2},
};
constexpr int habitCount = int(std::size(habits));

bool craftFliesLow() {
    if (gameState != GameState::Playing) return false;
    return player.y < (currentLevel.floorAt(player.x) + currentLevel.ceilingAt(player.x)) / 2;
}

class Hands {
public:
    void letGo() {
        for (int& frames : heldFor_) frames = 0;
    }
    // At most one event per key per frame, well inside the headless platform's queue.
    void roll(KeyDice& dice, GameDriver& game) {
        const bool low = craftFliesLow();
        for (int i = 0; i < habitCount; i++) {
            const KeyHabit& habit = habits[i];
            if (heldFor_[i] > 0) {
                if (--heldFor_[i] == 0) game.release(habit.key);
            } else if (dice.oneIn(low ? habit.lowOneIn : habit.pressOneIn)) {
                heldFor_[i] = dice.between(habit.shortest, habit.longest);
                game.press(habit.key);
            }
        }
    }

private:
    int heldFor_[habitCount] = {};
};

// ---- what the soak saw ----

struct Tally {
    long playFrames[levelCount] = {};  // world steps on each level
    int gameOvers = 0;
    int levelsCompleted = 0;
    int gamesCompleted = 0;
    int restarts = 0;    // the driver started again after E or Escape ended the loop
    int startOvers = 0;  // M from game over, which rebuilds both levels
    int toggles = 0;
    int finishedOff = 0;
    int throws = 0;
    int hits = 0;
};

// The orbs' states and the viruses' hit points after the last frame, to count throws and hits.
class Memory {
public:
    void take() {
        orbs_ = currentLevel.orbs;
        viruses_ = currentLevel.viruses;
        for (int i = 0; i < currentLevel.orbCount && i < largestOrbRoom; i++)
            orbStates_[i] = currentLevel.orbAt(i).state;
        for (int i = 0; i < currentLevel.virusCount && i < largestVirusRoom; i++)
            hitPoints_[i] = currentLevel.virusAt(i).hitPoints;
    }
    // A rebuild only raises hit points and never throws, so it is not mistaken for play.
    void count(Tally& tally) {
        if (orbs_ == currentLevel.orbs && viruses_ == currentLevel.viruses) {
            for (int i = 0; i < currentLevel.orbCount && i < largestOrbRoom; i++)
                if (orbStates_[i] == OrbState::Carried && currentLevel.orbAt(i).isThrown()) tally.throws++;
            for (int i = 0; i < currentLevel.virusCount && i < largestVirusRoom; i++)
                if (currentLevel.virusAt(i).hitPoints < hitPoints_[i]) tally.hits++;
        }
        take();
    }

private:
    const Orb* orbs_ = nullptr;
    const Virus* viruses_ = nullptr;
    OrbState orbStates_[largestOrbRoom] = {};
    int32_t hitPoints_[largestVirusRoom] = {};
};

// Every killable virus still alive takes all its hit points at once, through the damage an orb
// deals, and is counted off as the killing hit counts it: the next frame's level test then
// finds the level won.
void finishOffLevel() {
    for (int i = 0; i < currentLevel.virusCount; i++) {
        Virus& virus = currentLevel.virusAt(i);
        if (virus.kind == VirusKind::Barrier || virus.isDying() || virus.isDead()) continue;
        virus.damage(virus.hitPoints);
        if (virus.isDying()) currentLevel.virusesLeft -= 1;
    }
}

// ---- the checks ----

// Counts the faults of one frame and reports the first few in full.
class Inspection {
public:
    explicit Inspection(long frame) : frame_(frame) {}

    int faults() const { return faults_; }

    void finite(float value, const char* body, int index, const char* field) {
        if (std::isfinite(value)) return;
        ::testing::Message message;
        message << body << ' ';
        if (index >= 0) message << index << ' ';
        report(message << field << " is " << value);
    }
    void within(double value, double lo, double hi, const char* what, int index = -1) {
        if (value >= lo && value <= hi) return;
        ::testing::Message message;
        message << what;
        if (index >= 0) message << ' ' << index;
        report(message << " is " << value << ", outside " << lo << " to " << hi);
    }
    void agrees(long value, long expected, const char* what) {
        if (value == expected) return;
        report(::testing::Message() << what << " is " << value << ", not " << expected);
    }
    void holds(bool truth, const char* what) {
        if (!truth) report(::testing::Message() << "not so: " << what);
    }

private:
    void report(const ::testing::Message& fault) {
        if (++faults_ > reportedFaults) return;
        ADD_FAILURE() << "frame " << frame_ << ", " << stateName(gameState) << " on level " << levelIndex + 1 << ": "
                      << fault;
    }

    long frame_;
    int faults_ = 0;
};

bool validOrbState(OrbState state) {
    switch (state) {
    case OrbState::Loose:
    case OrbState::Carried:
    case OrbState::Thrown:
    case OrbState::Dropped:
    case OrbState::Spent: return true;
    }
    return false;
}

struct Named {
    const char* name;
    float value;
};

// Every number a later frame computes with is finite: a NaN or infinity anywhere spreads.
void checkBodies(Inspection& check) {
    const Player& c = player;
    const Named craft[] = {{"x", c.x},   {"y", c.y},           {"vx", c.vx},     {"vy", c.vy},  {"ax", c.ax},
                           {"ay", c.ay}, {"health", c.health}, {"tilt", c.tilt}, {"spin", c.spin}};
    for (const Named& field : craft) check.finite(field.value, "craft", -1, field.name);

    for (int i = 0; i < currentLevel.virusCount; i++) {
        const Virus& v = currentLevel.virusAt(i);
        const Named fields[] = {{"x", v.x},
                                {"y", v.y},
                                {"vx", v.vx},
                                {"vy", v.vy},
                                {"rotation", v.rotation},
                                {"keepDistance", v.keepDistance},
                                {"fireAngle", v.fireAngle},
                                {"jumpAt", v.jumpAt},
                                {"shootAt", v.shootAt},
                                {"timer", v.timer},
                                {"spinRate", v.spinRate},
                                {"dyingScale", v.dyingScale()},
                                {"dyingAlpha", v.dyingAlpha()}};
        for (const Named& field : fields) check.finite(field.value, "virus", i, field.name);
    }
    for (int i = 0; i < currentLevel.orbCount; i++) {
        const Orb& o = currentLevel.orbAt(i);
        const Named fields[] = {{"x", o.x}, {"y", o.y}, {"vx", o.vx}, {"vy", o.vy}};
        for (const Named& field : fields) check.finite(field.value, "orb", i, field.name);
    }
    for (int i = 0; i < projectileSlots; i++) {
        const Projectile& p = projectileAt(i);
        const Named fields[] = {{"x", p.x},
                                {"y", p.y},
                                {"vx", p.vx},
                                {"vy", p.vy},
                                {"heading", p.heading},
                                {"age", p.age},
                                {"burstScale", p.burstScale()},
                                {"burstAlpha", p.burstAlpha()}};
        for (const Named& field : fields) check.finite(field.value, "shot", i, field.name);
    }

    check.finite(currentLevel.cameraX, "camera", -1, "x");
    check.finite(currentLevel.cameraY, "camera", -1, "y");
    check.finite(frameDelta, "clock", -1, "frameDelta");
    check.finite(animTimer, "clock", -1, "animTimer");
}

// Every count, index and state the game keeps, against the level it is playing.
void checkCounts(Inspection& check) {
    check.within(long(gameState), long(GameState::Menu), long(GameState::GameCompleted), "gameState");
    check.within(levelIndex, 0, levelCount - 1, "levelIndex");
    if (levelIndex < 0 || levelIndex >= levelCount) return;  // nothing below can be read safely

    // The current level is a copy of the built one and plays on the same storage.
    const Level& built = levels[levelIndex];
    check.holds(currentLevel.orbs == built.orbs && currentLevel.viruses == built.viruses &&
                    currentLevel.lowerWall == built.lowerWall && currentLevel.upperWall == built.upperWall,
                "the current level plays on the built level's storage");
    check.agrees(currentLevel.columnCount, built.columnCount, "columnCount");
    check.within(currentLevel.orbCount, 1, orbRoom[levelIndex], "orbCount");
    check.within(currentLevel.virusCount, 1, virusRoom[levelIndex], "virusCount");
    if (currentLevel.orbCount > orbRoom[levelIndex] || currentLevel.virusCount > virusRoom[levelIndex]) return;

    int killable = 0;
    int alive = 0;  // killable and neither dying nor dead
    for (int i = 0; i < currentLevel.virusCount; i++) {
        const Virus& v = currentLevel.virusAt(i);
        check.within(long(v.kind), long(VirusKind::Drifter), long(VirusKind::Hopper), "kind of virus", i);
        check.within(long(v.phase), long(VirusPhase::Dormant), long(VirusPhase::Dead), "phase of virus", i);
        if (v.isDormant() || v.isActive()) check.within(v.hitPoints, 1, INT32_MAX, "hit points of live virus", i);
        if (v.kind == VirusKind::Barrier) continue;
        killable++;
        if (v.isDormant() || v.isActive()) alive++;
    }
    check.agrees(currentLevel.killableCount, killable, "killableCount");
    check.within(currentLevel.virusesLeft, 0, currentLevel.killableCount, "virusesLeft");
    check.agrees(currentLevel.virusesLeft, alive, "virusesLeft against the killable viruses alive");

    int chain = 0;
    for (int i = 0; i < currentLevel.orbCount; i++) {
        const Orb& o = currentLevel.orbAt(i);
        check.holds(validOrbState(o.state), "every orb in a known state");
        check.within(o.bounces, 0, INT32_MAX, "bounces of orb", i);
        if (o.isCarried()) chain++;
    }
    check.within(chain, 0, currentLevel.orbCount, "chain length");
    // A stale head may name an orb of the other level; the throw tests it against this one.
    check.within(player.headOrb, -1, largestOrbRoom - 1, "headOrb");

    int live = 0;
    for (int i = 0; i < projectileSlots; i++) {
        const Projectile& p = projectileAt(i);
        check.within(long(p.kind), long(ProjectileKind::StalkerShot), long(ProjectileKind::HopperShot), "kind of shot",
                     i);
        check.within(long(p.phase), long(ProjectilePhase::Free), long(ProjectilePhase::Bursting), "phase of shot", i);
        if (!p.isFree()) live++;
    }
    check.within(live, 0, projectileSlots, "live shots");

    check.within(frameSlot, 0, frameTimeSlots - 1, "frameSlot");
    check.within(animFrame, 0, INT32_MAX, "animFrame");
    check.within(player.x, currentLevel.playerMinX(), currentLevel.playerMaxX(), "craft x, between the level's ends");
}

long soakFrames() {
    const char* text = std::getenv("TARVENNA_SOAK_FRAMES");
    if (!text || !*text) return defaultFrames;
    const long frames = std::strtol(text, nullptr, 10);
    return frames > 0 ? frames : defaultFrames;
}

// A full-screen request is refused and the window taken, so F1 never ends the program.
bool startSession(GameDriver& game) {
    alarm(watchdogSeconds);
    if (!game.start(driverFrameSeconds, false, everyAddition)) return false;
    game.headless().answer = MessageAnswer::Yes;
    return true;
}

TEST(Soak, randomKeysOverBothLevelsKeepEveryValueFiniteAndEveryCountInRange) {
    const long frames = soakFrames();
    GameDriver game;
    installWatchdog();
    ASSERT_TRUE(startSession(game)) << "the scene did not initialise; are the ten Data/ pictures there?";

    KeyDice dice(keySeed);
    Hands hands;
    Tally tally;
    Memory memory;
    memory.take();
    int played = 0;  // world steps since this level was last started
    int playBeforeFinish = 0;
    auto levelStarts = [&] {
        played = 0;
        playBeforeFinish = dice.between(shortestPlay[levelIndex], longestPlay[levelIndex]);
    };
    levelStarts();

    long frame = 0;
    for (; frame < frames; frame++) {
        watchedFrame = sig_atomic_t(frame);
        if (gameState == GameState::Playing && currentLevel.virusesLeft > 0 && played >= playBeforeFinish) {
            finishOffLevel();
            memory.take();
            tally.finishedOff++;
        }

        hands.roll(dice, game);
        while (game.running() && game.headless().hasQueuedEvents()) {
            alarm(watchdogSeconds);
            game.pass();
        }
        // The level test comes first in a frame: a key held for the next screen then acts in the
        // same pass, so the win is known from before the pass, not from the state after it.
        const GameState before = gameState;
        const int levelBefore = levelIndex;
        const bool winDue = before == GameState::Playing && currentLevel.virusesLeft == 0;
        const bool quitAsked = keyDown[keyEscape];
        const bool toggling = keyDown[keyF1];
        if (game.running()) {
            alarm(watchdogSeconds);
            game.pass();
        }

        if (!game.running()) {
            if (!quitAsked) {
                ADD_FAILURE() << "frame " << frame << ": the loop ended on its own in " << stateName(before)
                              << ", exit code " << game.exitCode() << ", last message "
                              << (game.headless().lastMessage ? game.headless().lastMessage : "none");
                break;
            }
            tally.restarts++;
            hands.letGo();
            if (!startSession(game)) {
                ADD_FAILURE() << "frame " << frame << ": the game did not start again";
                break;
            }
            memory.take();
            levelStarts();
            continue;
        }
        if (quitAsked) {
            ADD_FAILURE() << "frame " << frame << ": Escape was down and the loop went on";
            break;
        }

        Inspection check(frame);
        checkBodies(check);
        checkCounts(check);
        if (check.faults() > 0) {
            if (check.faults() > reportedFaults)
                ADD_FAILURE() << "frame " << frame << ": " << check.faults() - reportedFaults << " more faults";
            break;
        }

        const GameState after = gameState;
        const bool stepped = after == GameState::Playing || after == GameState::GameOver;
        if (before == GameState::Playing && !winDue && stepped) {
            tally.playFrames[levelBefore]++;
            played++;
        }
        // Once level 2 is won, P from the menu shows its end again at once: not a new win.
        if (winDue && played > 0) (levelBefore == 0 ? tally.levelsCompleted : tally.gamesCompleted)++;
        if (after == GameState::GameOver && before != GameState::GameOver) tally.gameOvers++;
        if (before == GameState::GameOver && after == GameState::Menu && !toggling) tally.startOvers++;
        if (toggling) tally.toggles++;
        const bool leftAnEnd = before == GameState::GameOver || before == GameState::LevelCompleted;
        if (winDue || toggling || (after != before && leftAnEnd)) levelStarts();
        memory.count(tally);
    }
    alarm(0);

    std::printf(
        "soak: %ld frames; world steps on level 1: %ld, on level 2: %ld; game overs %d, start-overs %d; "
        "levels completed %d, games completed %d (%d finished off by the soak); restarts %d, F1 toggles %d; "
        "throws %d, hits %d\n",
        frame, tally.playFrames[0], tally.playFrames[1], tally.gameOvers, tally.startOvers, tally.levelsCompleted,
        tally.gamesCompleted, tally.finishedOff, tally.restarts, tally.toggles, tally.throws, tally.hits);
    if (HasFailure()) return;

    // The soak went everywhere it is meant to.
    EXPECT_GT(tally.playFrames[0], 0);
    EXPECT_GT(tally.playFrames[1], 0);
    EXPECT_GE(tally.gameOvers, 1);
    EXPECT_GE(tally.startOvers, 1);
    EXPECT_GE(tally.levelsCompleted, 1);
    EXPECT_GE(tally.gamesCompleted, 1);
    EXPECT_GE(tally.restarts, 1);
    EXPECT_GE(tally.throws, 3);
    EXPECT_GE(tally.hits, 3);
}

}  // namespace
