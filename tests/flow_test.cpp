// flow_test.cpp -- the game's states through the real loop: screen keys, winning, losing, F1, quitting
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "app/window.h"
#include "flow/states.h"
#include "game/orb.h"
#include "game/player.h"
#include "game/projectile.h"
#include "game/virus.h"
#include "platform/keys.h"
#include "platform/timer.h"
#include "support/game_driver.h"
#include "world/level.h"

namespace {

// Each test starts the game in SetUp, then alternates between feeding it keys and running a
// counted number of frames, and reads what the loop left in shared globals such as gameState,
// levelIndex, currentLevel and player. Wins and losses are staged rather than played out: the test
// enters play, clears the stage, plants a few objects in currentLevel and runs the exact frames
// that should decide the outcome. The order matters, since clearing after planting would wipe the
// scene, and one frame too many or too few would look at a different state.
constexpr float stageX = 1000.0f;  // a wide stretch of both tunnels, far from either end
constexpr int firstLevelKillable = 14;
// A win needs only the killable viruses: virusesLeft starts at 26 of the 37 here, so 11 may still
// be there when the level is won.
constexpr int secondLevelKillable = 26;
constexpr int secondLevelViruses = 37;
constexpr int secondLevelOrbs = 54;
constexpr float startX = 60.0f;  // where a reset puts the craft
constexpr float startY = 40.0f;
// Negative is downward: a craft left alone drops below startY on its first step of play.
constexpr float gravity = -160.0f;
constexpr int toggledWidth = 640;  // every window the full-screen toggle makes
constexpr int toggledHeight = 480;

class Flow : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test's body, so no test runs against a game
    // that did not start.
    void SetUp() override {
        ASSERT_TRUE(game.start()) << "the scene did not initialise; are the ten Data/ pictures there?";
    }

    // Reads currentLevel, so the level under test must be in place before this is called.
    static float middleAt(float x) { return (currentLevel.floorAt(x) + currentLevel.ceilingAt(x)) / 2; }

    // The level's last killable virus, a Drifter, with a thrown orb inside it: the next world step
    // destroys it. The craft waits well away unless it is to touch the Drifter in the same step.
    void lastVirusDiesInTheNextStep(bool craftTouchesIt) {
        // Must come first: it spends every orb and kills every virus, and slots 0 are filled again
        // only afterwards.
        game.clearStage();
        const float y = middleAt(stageX);
        currentLevel.cameraX = stageX;
        currentLevel.cameraY = y;
        Virus& drifter = currentLevel.virusAt(0);
        drifter = Virus(VirusKind::Drifter, stageX, y, 0.0f);
        // The viruses of a freshly built level are dormant; this one has to be awake for the very
        // next step.
        drifter.activate();
        Orb& orb = currentLevel.orbAt(0);
        orb = Orb(stageX, y);
        // A fling at zero speed puts the orb in its thrown state without giving it any motion away
        // from the Drifter.
        orb.fling(0.0f, 0.0f);
        // The count is set by hand to match the one virus planted, so that its death takes it from
        // 1 to 0, which is what wins a level.
        currentLevel.virusesLeft = 1;
        // With stageX at 1000 the craft sits at 1005, touching the Drifter, or at 800, out of its
        // reach.
        player.x = craftTouchesIt ? stageX + 5.0f : stageX - 200.0f;
        player.y = y;
        player.vx = player.vy = 0.0f;
    }

    // Call it before the next frame of play, as one step of gravity already changes y and vy. The
    // comparisons are exact because a reset assigns these values rather than computing them.
    // headOrb is left out, since a reset keeps it.
    static void expectCraftAtTheStart() {
        EXPECT_EQ(player.x, startX);
        EXPECT_EQ(player.y, startY);
        EXPECT_EQ(player.vx, 0.0f);
        EXPECT_EQ(player.vy, 0.0f);
        EXPECT_EQ(player.ax, 0.0f);
        EXPECT_EQ(player.ay, gravity);
        EXPECT_EQ(player.health, 1.0f);
    }

    // What the random draws gave the level's Drifters and Stalkers, in virus order.
    static std::vector<float> drawsOf(const Level& level) {
        std::vector<float> draws;
        // A virus adds at most one value, and a rebuild keeps the kinds in order, so two lists
        // from the same level line up and differ as soon as one draw does.
        for (int i = 0; i < level.virusCount; i++) {
            const Virus& v = level.virusAt(i);
            if (v.kind == VirusKind::Drifter) draws.push_back(v.spinRate);
            if (v.kind == VirusKind::Stalker) draws.push_back(v.keepDistance);
        }
        return draws;
    }

    GameDriver game;
};

TEST_F(Flow, menuKeysHeldTogetherLetTheLastOneTestedWin) {
    struct Case {
        std::vector<int> keys;
        GameState next;
    };
    // Together the cases fix a precedence of P over C over H. The last one presses P first and H
    // last, which shows that the order of pressing does not count.
    const Case cases[] = {
        {{keyH}, GameState::Help},
        {{keyH, keyC}, GameState::Controls},
        {{keyH, keyP}, GameState::Playing},
        {{keyC, keyP}, GameState::Playing},
        {{keyP, keyC, keyH}, GameState::Playing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "keys held: " << c.keys.size() << ", first " << char(c.keys[0]));
        // The case before has left the menu, so the state is put back by hand.
        gameState = GameState::Menu;
        for (int key : c.keys) game.press(key);
        game.frames(1);
        EXPECT_EQ(gameState, c.next);
        // A key left down would count as held in the next case too; settling lets the game hear
        // the releases first.
        for (int key : c.keys) game.release(key);
        game.settle();
    }
}

TEST_F(Flow, screenKeysWalkBetweenTheScreensAndPStartsPlayFromEachAtOnce) {
    struct Step {
        int key;
        GameState next;
    };
    // Each step sets out from the screen the one before reached, so the rows cannot be reordered
    // freely. Help and Controls lead to each other without passing through the menu.
    const Step walk[] = {
        {keyH, GameState::Help},     {keyC, GameState::Controls}, {keyH, GameState::Help},
        {keyM, GameState::Menu},     {keyC, GameState::Controls}, {keyM, GameState::Menu},
    };
    for (const Step& step : walk) {
        game.tap(step.key);
        EXPECT_EQ(gameState, step.next) << "after " << char(step.key);
    }

    // "P" from the Menu, Help and Controls: the very next frame is a frame of play on level 1.
    for (GameState from : {GameState::Menu, GameState::Help, GameState::Controls}) {
        SCOPED_TRACE(int(from));
        // The round before ended in play with the craft falling; a new start brings back the menu,
        // level 1 and the craft's starting height.
        ASSERT_TRUE(game.start());
        if (from == GameState::Help) game.tap(keyH);
        if (from == GameState::Controls) game.tap(keyC);
        ASSERT_EQ(gameState, from);
        game.tap(keyP);
        EXPECT_EQ(gameState, GameState::Playing);
        game.frames(1);
        EXPECT_EQ(gameState, GameState::Playing);
        EXPECT_LT(player.y, startY) << "the craft fell: the world stepped";
        EXPECT_EQ(levelIndex, 0);
        EXPECT_EQ(currentLevel.virusesLeft, firstLevelKillable);
    }
}

TEST_F(Flow, eOnTheMenuEndsTheProgramAtTheNextPassWithoutPresentingIt) {
    // Anywhere else "E" does nothing.
    game.tap(keyH);
    game.tap(keyE);
    EXPECT_EQ(gameState, GameState::Help);
    EXPECT_FALSE(keyDown[keyEscape]);
    ASSERT_TRUE(game.running());

    game.tap(keyM);
    game.press(keyE);
    game.settle();
    game.frames(1);
    ASSERT_TRUE(game.running()) << "the pass that saw E still goes on";
    // E quits by marking Escape as held, which the loop acts on only in its next pass; that is why
    // leaving takes two passes.
    EXPECT_TRUE(keyDown[keyEscape]);
    const int swapsBefore = game.headless().swaps;
    EXPECT_FALSE(game.pass()) << "the next pass is the last";
    EXPECT_EQ(game.headless().swaps, swapsBefore) << "the last picture is drawn but not presented";
    EXPECT_EQ(game.exitCode(), 0);
}

TEST_F(Flow, winningLevelOneShowsLevelCompletedAndCStartsLevelTwoWithTheCraftReset) {
    game.play();
    lastVirusDiesInTheNextStep(false);
    game.frames(1);
    EXPECT_EQ(currentLevel.virusesLeft, 0);
    EXPECT_EQ(gameState, GameState::Playing) << "the win is noticed by the next frame's drawing";
    game.frames(1);
    EXPECT_EQ(gameState, GameState::LevelCompleted);

    // Shots still in the pool wait for the next level; only play moves them.
    spawnProjectile(ProjectileKind::StalkerShot, stageX, 300.0f, 100.0f, 0.0f);
    // A reference into the pool, so later checks see the slot as it is then, while shotX keeps the
    // old position to compare with.
    const Projectile& shot = projectileAt(0);
    const float shotX = shot.x;

    // Whatever the craft was doing, the next level starts it afresh; waiting changes nothing. The
    // head of the chain is not reset and names an orb of the old level.
    player.headOrb = 5;
    player.x = 3000.0f;
    player.y = -20.0f;
    player.vx = 150.0f;
    player.vy = -40.0f;
    player.ax = 260.0f;
    player.health = 0.4f;
    // Frames outside play do not step the world, so the craft's odd values must survive them, down
    // to an exactly equal health.
    game.frames(3);
    EXPECT_EQ(gameState, GameState::LevelCompleted);
    EXPECT_EQ(player.health, 0.4f);

    game.tap(keyC);
    EXPECT_EQ(gameState, GameState::Playing);
    EXPECT_EQ(levelIndex, 1);
    EXPECT_EQ(currentLevel.virusCount, secondLevelViruses);
    EXPECT_EQ(currentLevel.orbCount, secondLevelOrbs);
    EXPECT_EQ(currentLevel.killableCount, secondLevelKillable);
    EXPECT_EQ(currentLevel.virusesLeft, secondLevelKillable);
    EXPECT_EQ(currentLevel.cameraX, 0.0f);
    EXPECT_EQ(currentLevel.cameraY, 0.0f);
    expectCraftAtTheStart();
    EXPECT_TRUE(shot.isFlying());
    EXPECT_EQ(shot.x, shotX);

    // The stale head is still 5, a valid index among the second level's 54 orbs, so a throw that
    // went by the head alone would launch a real orb.
    game.press(keySpace);
    game.frames(1);
    EXPECT_EQ(gameState, GameState::Playing);
    EXPECT_FLOAT_EQ(shot.x, shotX + shot.vx * frameDelta) << "the shot flies on in the new level";
    for (int i = 0; i < currentLevel.orbCount; i++)
        EXPECT_FALSE(currentLevel.orbAt(i).isThrown()) << "the stale head threw orb " << i;
}

TEST_F(Flow, winningLevelTwoShowsGameCompletedAndTheMenuLeadsStraightBackToIt) {
    // Index and working copy are set as a pair: the index decides whether a win shows
    // LevelCompleted or GameCompleted, and the copy is what gets played.
    levelIndex = 1;
    currentLevel = copyLevel(1);
    game.play();
    lastVirusDiesInTheNextStep(false);
    // The first frame destroys the virus, and the second notices that none are left.
    game.frames(2);
    EXPECT_EQ(gameState, GameState::GameCompleted);

    // "M" resets nothing: the level stays won, so playing again is over at once.
    const float craftX = player.x;
    const float health = player.health;
    game.tap(keyM);
    EXPECT_EQ(gameState, GameState::Menu);
    EXPECT_EQ(levelIndex, 1);
    EXPECT_EQ(currentLevel.virusesLeft, 0);
    EXPECT_EQ(player.x, craftX);
    EXPECT_EQ(player.health, health);

    game.tap(keyP);
    EXPECT_EQ(gameState, GameState::Playing);
    game.frames(1);
    EXPECT_EQ(gameState, GameState::GameCompleted);
}

TEST_F(Flow, losingAllHealthShowsGameOverAndMRebuildsBothLevelsWithNewDraws) {
    const std::vector<float> firstDraws1 = drawsOf(levels[0]);
    const std::vector<float> firstDraws2 = drawsOf(levels[1]);
    // Copies taken before play, because clearing and rebuilding change the level's own orbs and
    // viruses.
    std::vector<Orb> builtOrbs(currentLevel.orbs, currentLevel.orbs + currentLevel.orbCount);
    std::vector<Virus> builtViruses(currentLevel.viruses, currentLevel.viruses + currentLevel.virusCount);

    game.play();
    game.clearStage();  // every orb spent and every virus dead: only a rebuild brings them back
    const float y = middleAt(stageX);
    currentLevel.cameraX = stageX;
    currentLevel.cameraY = y;
    Virus& barrier = currentLevel.virusAt(1);
    barrier = Virus(VirusKind::Barrier, stageX + 30.0f, y);
    barrier.activate();
    player.x = stageX;
    player.y = y;
    player.vx = player.vy = 0.0f;
    // Less than one step against the Barrier costs: 0.02 - 0.03 leaves about -0.01, so a single
    // frame is enough to lose.
    player.health = 0.02f;

    // A loss shows in the same frame as the damage, whereas a win waits for the following frame.
    game.frames(1);
    EXPECT_EQ(gameState, GameState::GameOver);
    EXPECT_FLOAT_EQ(player.health, 0.02f - 0.03f) << "health may end below 0";
    game.frames(2);
    EXPECT_EQ(gameState, GameState::GameOver);

    // From GameOver, M rebuilds everything; from GameCompleted the same key leaves the won level
    // as it is.
    game.tap(keyM);
    EXPECT_EQ(gameState, GameState::Menu);
    EXPECT_EQ(levelIndex, 0);
    expectCraftAtTheStart();
    EXPECT_EQ(currentLevel.virusesLeft, firstLevelKillable);
    EXPECT_EQ(currentLevel.cameraX, 0.0f);
    for (int i = 0; i < currentLevel.orbCount; i++) {
        SCOPED_TRACE(testing::Message() << "orb " << i);
        const Orb& orb = currentLevel.orbAt(i);
        EXPECT_TRUE(orb.isLoose());
        EXPECT_EQ(orb.x, builtOrbs[i].x);
        EXPECT_EQ(orb.y, builtOrbs[i].y);
    }
    for (int i = 0; i < currentLevel.virusCount; i++) {
        SCOPED_TRACE(testing::Message() << "virus " << i);
        const Virus& v = currentLevel.virusAt(i);
        EXPECT_TRUE(v.isDormant());
        EXPECT_EQ(v.kind, builtViruses[i].kind);
        EXPECT_EQ(v.x, builtViruses[i].x);
        EXPECT_EQ(v.y, builtViruses[i].y);
        EXPECT_EQ(v.hitPoints, builtViruses[i].hitPoints);
    }
    EXPECT_NE(drawsOf(levels[0]), firstDraws1) << "the generator is never reseeded";
    EXPECT_NE(drawsOf(levels[1]), firstDraws2) << "both levels are rebuilt";

    game.tap(keyP);
    game.frames(1);
    EXPECT_EQ(gameState, GameState::Playing);
    EXPECT_EQ(currentLevel.virusesLeft, firstLevelKillable);
}

// Both endings fall in one step. The loss is acted on within that frame, so by the time the win
// would be noticed the game is no longer in play.
TEST_F(Flow, healthRunningOutAsTheLastVirusDiesShowsGameOverNotTheWin) {
    game.play();
    lastVirusDiesInTheNextStep(true);
    player.health = 0.02f;
    game.frames(1);
    EXPECT_EQ(currentLevel.virusesLeft, 0);
    EXPECT_LT(player.health, 0.0f);
    EXPECT_EQ(gameState, GameState::GameOver);
    game.frames(1);
    EXPECT_EQ(gameState, GameState::GameOver) << "the level test applies only while playing";
}

TEST_F(Flow, f1DuringPlayReturnsToTheMenuInANewWindowWithTheLevelRebuiltAndTheCraftKept) {
    levelIndex = 1;
    currentLevel = copyLevel(1);
    game.play();
    // Twenty frames of steering give the craft a position and speed unlike those of a reset, so a
    // craft that was reset by mistake would show.
    game.press(keyD);
    game.frames(20);
    game.release(keyD);
    game.settle();
    ASSERT_EQ(gameState, GameState::Playing);
    game.clearStage();
    // Stands for a level partly won; the rebuild has to bring it back to 26.
    currentLevel.virusesLeft = 3;
    player.health = 0.7f;
    spawnProjectile(ProjectileKind::StalkerShot, player.x + 300.0f, player.y, -100.0f, 0.0f);
    // A copy by value, taken after the last change to the craft, so the exact comparisons below
    // also show that no world step ran in between.
    const Player before = player;

    // The windowed game asks for full screen, is refused it and takes the window offered. One
    // key-down toggles once, however long the key is held.
    game.headless().answer = MessageAnswer::Yes;
    const int messagesBefore = game.headless().messageCount;
    game.press(keyF1);
    // The key stays down for two frames, so a toggle repeated on each frame would raise a second
    // message.
    game.frames(2);
    game.release(keyF1);
    game.settle();
    ASSERT_TRUE(game.running());
    EXPECT_EQ(game.headless().messageCount, messagesBefore + 1) << "toggled more than once";
    EXPECT_EQ(gameState, GameState::Menu);
    EXPECT_EQ(game.viewWidth(), toggledWidth);
    EXPECT_EQ(game.viewHeight(), toggledHeight);
    EXPECT_FALSE(fullScreenMode);

    EXPECT_EQ(levelIndex, 1);
    EXPECT_EQ(currentLevel.virusCount, secondLevelViruses);
    EXPECT_EQ(currentLevel.virusesLeft, secondLevelKillable);
    for (int i = 0; i < currentLevel.orbCount; i++) EXPECT_TRUE(currentLevel.orbAt(i).isLoose()) << "orb " << i;
    for (int i = 0; i < currentLevel.virusCount; i++)
        EXPECT_TRUE(currentLevel.virusAt(i).isDormant()) << "virus " << i;
    // F1 empties the shot pool, unlike the move from level one to level two, which keeps its shots
    // flying.
    for (int i = 0; i < projectileSlots; i++) EXPECT_TRUE(projectileAt(i).isFree()) << "shot " << i;

    EXPECT_EQ(player.x, before.x);
    EXPECT_EQ(player.y, before.y);
    EXPECT_EQ(player.vx, before.vx);
    EXPECT_EQ(player.vy, before.vy);
    EXPECT_EQ(player.health, before.health);
    EXPECT_EQ(player.headOrb, before.headOrb);

    // Play resumes on the second level: F1 rebuilds the current level and does not go back to the
    // first.
    game.tap(keyP);
    game.frames(1);
    EXPECT_EQ(gameState, GameState::Playing);
    EXPECT_EQ(levelIndex, 1);
}

}  // namespace
