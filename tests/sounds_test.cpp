// sounds_test.cpp -- which sounds the rules and the screens report, and in which order
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "flow/states.h"
#include "game/orb.h"
#include "game/player.h"
#include "game/projectile.h"
#include "game/sounds.h"
#include "game/virus.h"
#include "platform/keys.h"
#include "platform/timer.h"
#include "support/game_driver.h"
#include "world/level.h"

namespace {

constexpr float stageX = 1000.0f;  // a wide stretch of the first tunnel
// Little enough health that one Drifter's touch ends the game.
constexpr float nearlySpent = 0.01f;

// Copies the queue in report order and leaves it as it was, so a test that runs several steps must
// clear reportedSounds itself between them.
std::vector<Sound> reported() {
    std::vector<Sound> sounds;
    for (int i = 0; i < reportedSounds.count(); i++) sounds.push_back(reportedSounds.at(i));
    return sounds;
}

// Turns the sounds into one line of enum numbers, so a failed comparison prints both whole
// sequences. The space after each number keeps 1 followed by 2 apart from 12, and no sounds give
// an empty text.
std::string names(const std::vector<Sound>& sounds) {
    std::string text;
    for (Sound sound : sounds) text += std::to_string(int(sound)) + " ";
    return text;
}

// Each case stages the world in Playing, with the craft alone at (stageX, middle of the tunnel),
// then runs one world step through the flow's key handling, or one frame's state test.
class ReportedSounds : public ::testing::Test {
public:  // the cases' staging reaches in through the fixture
    void SetUp() override { ASSERT_TRUE(restart()); }

    // The game started afresh and staged; false if it did not start.
    bool restart() {
        if (!game.start()) return false;
        game.play();
        game.clearStage();
        middleY = (currentLevel.floorAt(stageX) + currentLevel.ceilingAt(stageX)) / 2;
        currentLevel.cameraX = stageX;
        player.x = stageX;
        player.y = middleY;
        player.vx = 0.0f;
        player.vy = 0.0f;
        player.headOrb = -1;
        // One virus stays on the count, because a count of zero ends the level at the next state
        // test.
        currentLevel.virusesLeft = 1;
        // Cleared last, so that nothing reported while starting and staging counts towards a case.
        reportedSounds.clear();
        return gameState == GameState::Playing;
    }

    // Overwrites the slot with a motionless, active virus dx to the side of the craft, at its
    // height. The timer is set after activate so that the case's value is the one the step sees.
    // The reference lets a case adjust further fields.
    Virus& placeVirus(int index, VirusKind kind, float dx, float timer = 0.0f) {
        Virus& virus = currentLevel.virusAt(index);
        virus = kind == VirusKind::Spinner ? Virus(kind, stageX + dx, middleY, 0.0f) : Virus(kind, stageX + dx, middleY);
        virus.vx = 0.0f;
        virus.vy = 0.0f;
        virus.activate();
        virus.timer = timer;
        return virus;
    }

    // Flung with no velocity, the orb counts as thrown yet stays where it was put, on top of a
    // virus placed with the same dx.
    Orb& thrownOrbAt(int index, float dx) {
        Orb& orb = currentLevel.orbAt(index);
        orb = Orb(stageX + dx, middleY);
        orb.fling(0.0f, 0.0f);
        return orb;
    }

    GameDriver game;
    float middleY = 0.0f;
};

TEST_F(ReportedSounds, eachEventOfPlayIsReportedOnceInTheOrderTheStepMeetsIt) {
    struct Case {
        const char* what;
        std::function<void(ReportedSounds&)> stage;
        std::vector<Sound> expected;
    };
    const std::vector<Case> cases = {
        {"nothing happens", [](ReportedSounds&) {}, {}},
        {"the craft runs into a Drifter",
         [](ReportedSounds& t) { t.placeVirus(0, VirusKind::Drifter, 10.0f); }, {Sound::CraftTouched}},
        {"a thrown orb destroys a Drifter far off",
         [](ReportedSounds& t) {
             // Virus and orb share one spot 300 units from the craft, so they meet in the first
             // step without the craft being touched.
             t.placeVirus(0, VirusKind::Drifter, 300.0f);
             t.thrownOrbAt(0, 300.0f);
         },
         {Sound::OrbStruck, Sound::VirusDestroyed}},
        {"a thrown orb bounces off a Barrier",
         [](ReportedSounds& t) {
             t.placeVirus(0, VirusKind::Barrier, 300.0f);
             t.thrownOrbAt(0, 300.0f);
         },
         {Sound::OrbStruck}},
        {"a Stalker's shot hits the craft",
         [](ReportedSounds&) { spawnProjectile(ProjectileKind::StalkerShot, player.x, player.y, 0.0f, 0.0f); },
         {Sound::CraftShot}},
        {"a Hopper's shot knocks the chain off",
         [](ReportedSounds& t) {
             Orb& carried = currentLevel.orbAt(0);
             carried = Orb(stageX - 40.0f, t.middleY);
             // Being Carried gives the Hopper's shot a chain to knock off; the next case fires the
             // same shot without one and expects CraftShot alone.
             carried.state = OrbState::Carried;
             spawnProjectile(ProjectileKind::HopperShot, player.x, player.y, 0.0f, 0.0f);
         },
         {Sound::ChainDropped, Sound::CraftShot}},
        {"a Hopper's shot with no chain to drop",
         [](ReportedSounds&) { spawnProjectile(ProjectileKind::HopperShot, player.x, player.y, 0.0f, 0.0f); },
         {Sound::CraftShot}},
        {"the three kinds that shoot fire in index order",
         [](ReportedSounds& t) {
             // Slots 0, 1 and 2 hold Spinner, Stalker and Hopper, and the expected sounds follow
             // that order.
             t.placeVirus(0, VirusKind::Spinner, 400.0f, 0.5f);
             t.placeVirus(1, VirusKind::Stalker, -400.0f, 1.0f).keepDistance = 300.0f;
             Virus& hopper = t.placeVirus(2, VirusKind::Hopper, 300.0f, 1.0f);
             // With the timer at 1, a jump due at 1000000 is out of reach while a shot due at 0 is
             // already owed, so the Hopper shoots in this step.
             hopper.jumpAt = 1000000.0f;
             hopper.shootAt = 0.0f;
         },
         {Sound::SpinnerFired, Sound::StalkerFired, Sound::HopperFired}},
        {"a shot with every slot taken is not heard",
         [](ReportedSounds& t) {
             // Takes up every slot with motionless shots 2000 units away, too far off to hit the
             // craft and add a CraftShot.
             for (int i = 0; i < projectileSlots; i++)
                 spawnProjectile(ProjectileKind::SpinnerShot, stageX + 2000.0f, t.middleY, 0.0f, 0.0f);
             // The same distance, timer and keepDistance as the Stalker that does fire in the case
             // before, so the full slots account for the silence.
             t.placeVirus(0, VirusKind::Stalker, 400.0f, 1.0f).keepDistance = 300.0f;
         },
         {}},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh game, since the one before leaves its viruses, orbs and
        // shots behind.
        ASSERT_TRUE(restart()) << c.what;
        c.stage(*this);
        handleStateKeys(frameDelta);
        EXPECT_EQ(names(reported()), names(c.expected)) << c.what;
        EXPECT_EQ(gameState, GameState::Playing) << c.what;
    }
}

TEST_F(ReportedSounds, pickingUpAndThrowingAreReportedAsTheyHappen) {
    Orb& orb = currentLevel.orbAt(0);
    // Five units from the craft is close enough to be picked up in a single step.
    orb = Orb(stageX + 5.0f, middleY);
    handleStateKeys(frameDelta);
    EXPECT_EQ(names(reported()), names({Sound::OrbPickedUp}));

    reportedSounds.clear();
    handleStateKeys(frameDelta);  // the orb pass records it as the head
    keyDown[keySpace] = true;
    handleStateKeys(frameDelta);
    // keyDown is global, so the key is released before the test ends.
    keyDown[keySpace] = false;
    EXPECT_EQ(names(reported()), names({Sound::OrbThrown}));
}

TEST_F(ReportedSounds, theLastHitReportsGameOverOnceAndTheEndOfALevelItsOwnSound) {
    player.health = nearlySpent;
    placeVirus(0, VirusKind::Drifter, 10.0f);
    handleStateKeys(frameDelta);
    EXPECT_EQ(gameState, GameState::GameOver);
    EXPECT_EQ(names(reported()), names({Sound::CraftTouched, Sound::GameOver}));

    struct Case {
        int level;
        GameState state;
        Sound sound;
    };
    // The same empty level is reported differently by index: 0 completes a level, 1 completes the
    // game.
    for (const Case& c : {Case{0, GameState::LevelCompleted, Sound::LevelCompleted},
                          Case{1, GameState::GameCompleted, Sound::GameCompleted}}) {
        // The hit above left the state at GameOver, and the first pass leaves it at
        // LevelCompleted, so Playing is restored before each frame.
        gameState = GameState::Playing;
        levelIndex = c.level;
        currentLevel.virusesLeft = 0;
        reportedSounds.clear();
        // The end of a level is found by the frame's state test, so this draws a frame instead of
        // running a key step.
        drawFrame();
        EXPECT_EQ(gameState, c.state);
        EXPECT_EQ(names(reported()), names({c.sound}));
    }
    // Puts the global index back for whatever test runs next.
    levelIndex = 0;
}

TEST_F(ReportedSounds, aScreenKeyIsHeardOnlyWhenItTakesEffect) {
    struct Case {
        GameState screen;
        int key;
        bool heard;
    };
    // keyM appears on three screens: it is heard on GameCompleted but not on Menu or
    // LevelCompleted, so the screen decides, not the key.
    const Case cases[] = {
        {GameState::Menu, keyH, true},          {GameState::Menu, keyM, false},
        {GameState::Menu, keyE, true},          {GameState::Help, keyC, true},
        {GameState::Controls, keyP, true},      {GameState::GameCompleted, keyM, true},
        {GameState::LevelCompleted, keyM, false},
    };
    for (const Case& c : cases) {
        gameState = c.screen;
        reportedSounds.clear();
        keyDown[c.key] = true;
        handleStateKeys(frameDelta);
        keyDown[c.key] = false;
        // Escape is cleared as well, though no case presses it, so that it cannot carry over into
        // the next one.
        keyDown[keyEscape] = false;
        const std::vector<Sound> expected = c.heard ? std::vector<Sound>{Sound::ScreenKey} : std::vector<Sound>{};
        EXPECT_EQ(names(reported()), names(expected)) << "state " << int(c.screen) << " key " << c.key;
    }
}

}  // namespace
