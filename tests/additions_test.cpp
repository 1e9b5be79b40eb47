// additions_test.cpp -- pause, lessons, the hit flash, the warning and the HUD's numbers through the real loop
//
// Each addition is seen where a player sees it: in the frame the loop draws (headless, on real
// OpenGL) or in what a pass reports for the ear. Classic turns every one of them off.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "additions/extras.h"
#include "additions/feel.h"
#include "additions/lessons.h"
#include "additions/overlays.h"
#include "additions/additions.h"
#include "additions/pause.h"
#include "additions/tries.h"
#include "app/window.h"
#include "flow/scene.h"
#include "flow/states.h"
#include "game/animation.h"
#include "game/notices.h"
#include "game/orb.h"
#include "game/player.h"
#include "game/projectile.h"
#include "game/sounds.h"
#include "game/virus.h"
#include "platform/keys.h"
#include "support/game_driver.h"
#include "world/level.h"

namespace {

constexpr float stageX = 1000.0f;  // a wide stretch of the first tunnel
constexpr int viewWidth = 800;     // the first window
constexpr int viewHeight = 600;
constexpr float frameToView = 800.0f / 640.0f;
constexpr int lessonBandBottom = 40;  // frame units: where a lesson line stands, above the bars
constexpr int lessonBandTop = 54;
constexpr int inkLevel = 200;         // a caption's letters are near white

// What the world is, as far as a pause must keep it: the craft, the camera, the bodies, the clocks.
std::vector<uint8_t> worldBytes() {
    std::vector<uint8_t> bytes;
    auto add = [&bytes](const void* data, size_t size) {
        const auto* at = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), at, at + size);
    };
    add(&player, sizeof player);
    add(&currentLevel.cameraX, sizeof currentLevel.cameraX);
    add(&currentLevel.cameraY, sizeof currentLevel.cameraY);
    for (int i = 0; i < currentLevel.orbCount; i++) add(&currentLevel.orbAt(i), sizeof(Orb));
    for (int i = 0; i < currentLevel.virusCount; i++) add(&currentLevel.virusAt(i), sizeof(Virus));
    add(projectiles, sizeof projectiles);
    add(&animTimer, sizeof animTimer);
    add(&animFrame, sizeof animFrame);
    return bytes;
}

// Near-white pixels in the frame's rows bottom to top (frame units), over the whole width.
int inkBetween(const std::vector<uint8_t>& picture, int bottom, int top) {
    int ink = 0;
    for (int y = int(float(bottom) * frameToView); y < int(float(top) * frameToView); y++)
        for (int x = 0; x < viewWidth; x++) {
            const Colour c = pixelOf(picture, viewWidth, x, y);
            if (c.r > inkLevel && c.g > inkLevel && c.b > inkLevel) ink++;
        }
    return ink;
}

// In a rectangle of the frame (frame units from the bottom left):
// Pixels bright in red, whatever else: white letters, and letters lit red.
int brightRedIn(const std::vector<uint8_t>& picture, float left, float bottom, float right, float top) {
    int bright = 0;
    for (int y = int(bottom * frameToView); y < int(top * frameToView); y++)
        for (int x = int(left * frameToView); x < int(right * frameToView); x++)
            if (pixelOf(picture, viewWidth, x, y).r > inkLevel) bright++;
    return bright;
}
int redIn(const std::vector<uint8_t>& picture, float left, float bottom, float right, float top) {
    int red = 0;
    for (int y = int(bottom * frameToView); y < int(top * frameToView); y++)
        for (int x = int(left * frameToView); x < int(right * frameToView); x++) {
            const Colour c = pixelOf(picture, viewWidth, x, y);
            if (c.r > 180 && c.g < 90 && c.b < 90) red++;
        }
    return red;
}

bool wasReported(Sound sound) {
    for (int i = 0; i < reportedSounds.count(); i++)
        if (reportedSounds.at(i) == sound) return true;
    return false;
}

class Additions : public ::testing::Test {
protected:
    // Play starts with the craft alone in the middle of a wide stretch, and nothing taught.
    void startPlaying(const Extras& additions = everyAddition) {
        ASSERT_TRUE(game.start(driverFrameSeconds, false, additions));
        game.play();
        game.clearStage();
        middleY = (currentLevel.floorAt(stageX) + currentLevel.ceilingAt(stageX)) / 2;
        currentLevel.cameraX = stageX;
        currentLevel.cameraY = middleY;
        player.x = stageX;
        player.y = middleY;
        game.frames(1);  // a frame that sees the P that led into play let go
    }

    // A Drifter right on the craft: the next step costs health.
    void virusOnTheCraft() {
        Virus& drifter = currentLevel.virusAt(0);
        drifter = Virus(VirusKind::Drifter, player.x + 2.0f, player.y, 0.0f);
        drifter.activate();
    }

    // n orbs carried in a chain behind the craft.
    void carry(int n) {
        for (int i = 0; i < n; i++) {
            Orb& orb = currentLevel.orbAt(i);
            orb = Orb(player.x - 40.0f * float(i + 1), player.y);
            orb.state = OrbState::Carried;
        }
        player.headOrb = noOrb;
        game.frames(1);  // the chain's pass finds its head
    }

    // A Barrier, awake, at this place.
    Virus& barrierAt(int slot, float x, float y) {
        Virus& barrier = currentLevel.virusAt(slot);
        barrier = Virus(VirusKind::Barrier, x, y);
        barrier.activate();
        return barrier;
    }

    // The frames it takes a lesson to show, up to a few seconds; Lesson::Count when none does.
    Lesson lessonWithin(int frames) {
        Lesson lesson;
        float opacity;
        for (int i = 0; i < frames; i++) {
            game.frames(1);
            if (lessonShowing(lesson, opacity)) return lesson;
        }
        return Lesson::Count;
    }

    GameDriver game;
    float middleY = 0.0f;
};

constexpr uint32_t everyLesson = (1u << lessonKinds) - 1;
uint32_t bitOf(Lesson lesson) { return 1u << int(lesson); }

TEST_F(Additions, pStopsTheWorldUnderPausedAndPResumesItWhileThePThatLedIntoPlayPausesNothing) {
    startPlaying();
    EXPECT_FALSE(gamePaused()) << "the P that led from the menu into play";
    game.frames(3);
    const std::vector<uint8_t> moving = game.readPicture();

    game.tap(keyP);
    ASSERT_TRUE(gamePaused());
    const std::vector<uint8_t> held = worldBytes();
    game.press(keyD);  // steering while paused reaches nothing
    EXPECT_EQ(game.frames(30), 30);
    EXPECT_EQ(worldBytes(), held);
    const std::vector<uint8_t> paused = game.readPicture();
    EXPECT_GT(inkBetween(paused, 214, 300), 500) << "\"Paused\" and its keys over the scene";
    // The veil dims the scene: the tunnel's middle is darker than in play.
    const Colour before = pixelOf(moving, viewWidth, viewWidth / 4, viewHeight * 3 / 4);
    const Colour after = pixelOf(paused, viewWidth, viewWidth / 4, viewHeight * 3 / 4);
    EXPECT_LT(after.r + after.g + after.b, before.r + before.g + before.b);

    game.release(keyD);
    game.tap(keyP);
    game.frames(1);
    EXPECT_FALSE(gamePaused());
    EXPECT_NE(worldBytes(), held) << "the world moves again";
}

TEST_F(Additions, aPHeldFromTheMenuIntoPlayPausesNothingTillItIsPressedAgain) {
    ASSERT_TRUE(game.start(driverFrameSeconds, false, everyAddition));
    game.press(keyP);
    game.frames(30);
    ASSERT_EQ(gameState, GameState::Playing);
    EXPECT_FALSE(gamePaused());
    game.release(keyP);
    game.frames(1);
    game.tap(keyP);
    EXPECT_TRUE(gamePaused());
}

// A pause that comes with the last kill leaves the win to show at once, its pass run as usual.
TEST_F(Additions, aLevelWonAsThePauseComesIsShownAndNotHeld) {
    startPlaying();
    game.tap(keyP);
    ASSERT_TRUE(gamePaused());
    currentLevel.virusesLeft = 0;
    EXPECT_FALSE(gamePaused());
    const float animBefore = animTimer;
    game.frames(1);
    EXPECT_EQ(gameState, GameState::LevelCompleted);
    EXPECT_NE(animTimer, animBefore) << "the pass ran its animation";
}

TEST_F(Additions, thePauseKeyAndAWindowThatLosesTheKeyboardPauseButNotInClassicOrWhenSwitchedOff) {
    struct Case {
        const char* what;
        bool classic;
        bool onFocusLoss;
        bool byFocus;  // else the Pause key
        bool paused;
    };
    const Case cases[] = {
        {"the Pause key", false, true, false, true},
        {"losing the keyboard", false, true, true, true},
        {"losing the keyboard, switched off", false, false, true, false},
        {"the Pause key in classic", true, true, false, false},
        {"losing the keyboard in classic", true, true, true, false},
    };
    for (const Case& c : cases) {
        Extras additions = everyAddition;
        additions.classic = c.classic;
        additions.pauseOnFocusLoss = c.onFocusLoss;
        startPlaying(additions);
        if (c.byFocus) game.headless().queueEvent({EventType::FocusLost});
        else game.tap(keyPause);
        game.frames(2);
        EXPECT_EQ(gamePaused(), c.paused) << c.what;
    }
}

TEST_F(Additions, whilePausedEscapeStillEndsTheGameAndF1StillTogglesTheWindowIntoTheMenu) {
    startPlaying();
    game.tap(keyP);
    ASSERT_TRUE(gamePaused());
    game.headless().answer = MessageAnswer::Yes;  // the windowed one the toggle offers
    const float animationBefore = animTimer;
    game.tap(keyF1);
    EXPECT_EQ(gameState, GameState::Menu);
    EXPECT_FALSE(gamePaused());
    EXPECT_NE(animTimer, animationBefore) << "the toggle's pass steps as any: its new window is not held still";

    startPlaying();
    game.tap(keyP);
    game.press(keyEscape);
    game.frames(1);
    EXPECT_FALSE(game.running());
    EXPECT_EQ(game.exitCode(), 0);
}

TEST_F(Additions, aHitFlashesTheCraftRedShakesTheControllersAndTheFlashFades) {
    startPlaying();
    game.frames(1);
    const int cx = viewWidth / 2, cy = viewHeight / 2;
    auto redness = [&](const std::vector<uint8_t>& picture) {
        int sum = 0;
        for (int y = cy - 12; y < cy + 12; y++)
            for (int x = cx - 12; x < cx + 12; x++) {
                const Colour c = pixelOf(picture, viewWidth, x, y);
                sum += int(c.r) - int(c.g);
            }
        return sum;
    };
    // The camera is on the craft: the craft is drawn at the middle of the view.
    currentLevel.cameraX = player.x;
    currentLevel.cameraY = player.y;
    game.frames(1);
    const int calm = redness(game.readPicture());

    virusOnTheCraft();
    const float healthBefore = player.health;
    game.frames(2);  // the step that hits, then a frame that shows it
    ASSERT_LT(player.health, healthBefore);
    EXPECT_GT(craftFlash(), 0.5f);
    EXPECT_GT(game.headless().rumbles, 0) << "the controllers shake for the hit";
    EXPECT_GT(redness(game.readPicture()), calm + 5000) << "the craft glows red";

    game.clearStage();
    game.frames(60);
    EXPECT_EQ(craftFlash(), 0.0f) << "gone within a second";
}

TEST_F(Additions, underAQuarterOfHealthASoftWarningSoundsAboutOnceASecondAndNotAbove) {
    startPlaying();
    auto warningsIn = [&](int frames) {
        int warnings = 0;
        for (int i = 0; i < frames; i++) {
            reportedSounds.clear();
            feelStep(player.health, driverFrameSeconds);
            for (int j = 0; j < reportedSounds.count(); j++) warnings += reportedSounds.at(j) == Sound::LowHealth;
        }
        return warnings;
    };
    player.health = 0.5f;
    EXPECT_EQ(warningsIn(300), 0);
    player.health = 0.2f;
    const int inFiveSeconds = warningsIn(300);
    EXPECT_GE(inFiveSeconds, 4);
    EXPECT_LE(inFiveSeconds, 6);
}

TEST(HudNumbers, healthReadsAsTheNearestPercentAndNeverZeroWhileTheCraftFlies) {
    const struct {
        float health;
        int shown;
    } cases[] = {
        {1.0f, 100}, {1.0f - 0.03f - 0.03f, 94}, {0.5f, 50}, {0.0100004f, 1}, {0.004f, 1}, {0.0f, 0}, {-0.02f, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(healthPercent(c.health), c.shown) << c.health;
}

TEST_F(Additions, theHudShowsTheVirusesLeftAndTheHealthInNumbersOnlyWithTheAdditions) {
    for (const bool classic : {false, true}) {
        Extras additions = everyAddition;
        additions.classic = classic;
        startPlaying(additions);
        game.frames(1);
        const std::vector<uint8_t> picture = game.readPicture();
        // The bars' right ends, where the numbers stand.
        int ink = 0;
        for (int y = 0; y < int(32 * frameToView); y++)
            for (int x = int(560 * frameToView); x < viewWidth; x++) {
                const Colour c = pixelOf(picture, viewWidth, x, y);
                if (c.r > inkLevel && c.g > inkLevel && c.b > inkLevel) ink++;
            }
        if (classic) EXPECT_EQ(ink, 0) << "classic: the bars alone";
        else EXPECT_GT(ink, 100) << "the numbers over the bars' ends";
    }
}

TEST_F(Additions, aNewcomerIsTaughtInTheBandUnderTheTunnelOneLessonAtATimeAndEachOnceAGame) {
    startPlaying();
    // An orb in view: the first lesson comes within a second and stands in the band, which the
    // tunnel never reaches.
    currentLevel.orbAt(0) = Orb(player.x + 300.0f, middleY + 80.0f);
    Lesson lesson;
    float opacity;
    game.frames(60);
    ASSERT_TRUE(lessonShowing(lesson, opacity));
    EXPECT_EQ(lesson, Lesson::Collect);
    game.frames(30);
    const std::vector<uint8_t> picture = game.readPicture();
    EXPECT_GT(inkBetween(picture, lessonBandBottom, lessonBandTop), 300);

    // Lessons shown to their end are taught, and do not come again in this game.
    game.frames(20 * 60);
    const uint32_t taught = extras.lessonsTaught;
    EXPECT_NE(taught, 0u);
    for (int i = 0; i < 10 * 60; i++) {
        game.frames(1);
        const bool showing = lessonShowing(lesson, opacity);
        ASSERT_FALSE(showing && extras.taught(lesson)) << int(lesson) << " again";
    }

    // Hints off, or classic: no line at all.
    for (const bool classic : {false, true}) {
        Extras additions = everyAddition;
        additions.hints = classic;
        additions.classic = classic;
        startPlaying(additions);
        game.frames(90);
        EXPECT_FALSE(lessonShowing(lesson, opacity));
        EXPECT_EQ(inkBetween(game.readPicture(), lessonBandBottom, lessonBandTop), 0);
    }
}

// Shown is not learnt: a lesson comes in every game until the player has done what it says.
TEST_F(Additions, aLessonOnlyShownBeforeComesAgainAndOneLearntDoesNot) {
    for (const bool learnt : {false, true}) {
        Extras additions = everyAddition;
        additions.lessonsTaught = ~0u;
        additions.lessonsLearnt = learnt ? ~0u : 0u;
        startPlaying(additions);
        currentLevel.orbAt(0) = Orb(player.x + 300.0f, middleY + 80.0f);
        game.frames(120);
        Lesson lesson;
        float opacity;
        EXPECT_EQ(lessonShowing(lesson, opacity), !learnt) << (learnt ? "learnt" : "only shown");
    }
}

TEST_F(Additions, aBarrierInViewTakesTheLineFromALessonOfLessUrgencyOnceThatHasBeenRead) {
    Extras additions = everyAddition;
    additions.lessonsLearnt = ~(1u << int(Lesson::Collect) | 1u << int(Lesson::Barrier));
    startPlaying(additions);
    currentLevel.orbAt(0) = Orb(player.x + 300.0f, middleY + 80.0f);
    game.frames(3 * 60);  // the line to take an orb has been read
    Virus& barrier = currentLevel.virusAt(1);
    barrier = Virus(VirusKind::Barrier, player.x + 200.0f, player.y, 0.0f);
    barrier.activate();
    player.y = middleY;
    game.frames(2);
    Lesson lesson;
    float opacity;
    ASSERT_TRUE(lessonShowing(lesson, opacity));
    EXPECT_EQ(lesson, Lesson::Barrier);
}

TEST_F(Additions, gameOverShowsATipAndTheLastHitShakesOnlyWithTheAdditions) {
    for (const bool classic : {false, true}) {
        Extras additions = everyAddition;
        additions.classic = classic;
        startPlaying(additions);
        player.health = 0.001f;
        virusOnTheCraft();
        game.frames(2);
        ASSERT_EQ(gameState, GameState::GameOver);
        // The Game Over picture's lowest rows are the tip's.
        const int ink = inkBetween(game.readPicture(), 10, 24);
        if (classic) EXPECT_LT(ink, 50);
        else EXPECT_GT(ink, 300);
        EXPECT_EQ(game.headless().rumbles > 0, !classic) << "the last hit is felt too, but not in classic";
    }
}

// ---- lessons that come back ----

TEST_F(Additions, theLessonWhoseFaultEndedAGameComesAgainInTheNextThoughLearntAndNoOtherDoes) {
    Extras additions = everyAddition;
    additions.lessonsLearnt = everyLesson;
    startPlaying(additions);
    player.health = 0.001f;
    barrierAt(0, player.x + 30.0f, player.y);
    game.frames(2);
    ASSERT_EQ(gameState, GameState::GameOver);
    EXPECT_EQ(lastHurt, Hurt::Barrier);
    EXPECT_EQ(lessonOfTheEnd(), Lesson::Barrier) << "and its tip";

    game.tap(keyR);
    ASSERT_EQ(gameState, GameState::Playing);
    game.clearStage();
    currentLevel.cameraX = player.x;
    barrierAt(1, player.x + 250.0f, player.y + 250.0f);
    EXPECT_EQ(lessonWithin(60), Lesson::Barrier) << "the Barrier's lesson in the next game";
    game.frames(7 * 60);  // shown to its end
    EXPECT_EQ(lessonWithin(8 * 60), Lesson::Count) << "once, and nothing learnt comes with it";
    EXPECT_EQ(extras.lessonsLearnt, everyLesson) << "learnt stays learnt";
}

// The throw lesson comes as the first orb is carried with a virus ahead, and it is learnt by a
// throw that strikes one, not by a throw into nothing.
TEST_F(Additions, theThrowLessonComesWithAnOrbAndAVirusAheadAndIsLearntByAThrowThatHits) {
    Extras additions = everyAddition;
    additions.lessonsLearnt = everyLesson & ~bitOf(Lesson::Throw);
    startPlaying(additions);
    carry(2);
    EXPECT_EQ(lessonWithin(90), Lesson::Count) << "an orb, but no virus ahead";

    player.vx = 200.0f;
    game.press(keySpace);  // into nothing
    game.frames(2);
    game.release(keySpace);
    game.frames(30);
    EXPECT_FALSE(extras.learnt(Lesson::Throw));

    player.vx = player.vy = 0.0f;
    Virus& drifter = currentLevel.virusAt(0);
    drifter = Virus(VirusKind::Drifter, player.x + 250.0f, player.y, 0.0f);
    drifter.activate();
    drifter.vx = drifter.vy = 0.0f;
    EXPECT_EQ(lessonWithin(30), Lesson::Throw);
    drifter.y = player.y;
    player.vx = 200.0f;
    player.vy = 0.0f;
    game.press(keySpace);
    game.frames(2);
    game.release(keySpace);
    for (int i = 0; i < 120 && !extras.learnt(Lesson::Throw); i++) {
        drifter.vx = drifter.vy = 0.0f;
        game.frames(1);
    }
    EXPECT_TRUE(extras.learnt(Lesson::Throw)) << "the orb struck the Drifter";
}

TEST_F(Additions, aBarrierIsLearntByPassingOneCleanAndAStrokeByHoldingAHeightWithTaps) {
    struct Case {
        const char* what;
        float barrierRise;  // above the craft's path; 0: in it
        bool learnt;
    };
    for (const Case& c : {Case{"passed clean", 160.0f, true}, Case{"rammed on the way", 0.0f, false}}) {
        SCOPED_TRACE(c.what);
        Extras additions = everyAddition;
        additions.lessonsLearnt = everyLesson & ~bitOf(Lesson::Barrier);
        startPlaying(additions);
        barrierAt(0, player.x + 200.0f, player.y + c.barrierRise);
        player.vy = 0.0f;
        game.press(keyD);
        bool touched = false;
        for (int i = 0; i < 4 * 60 && player.x < stageX + 330.0f; i++) {
            touched = touched || lastHurt == Hurt::Barrier;
            player.y = touched ? middleY - 130.0f : middleY;  // level flight, and once rammed, under it
            player.vy = 0.0f;
            game.frames(1);
        }
        EXPECT_EQ(touched, !c.learnt);
        game.release(keyD);
        game.frames(1);
        EXPECT_GT(player.x, stageX + 300.0f) << "the craft got past";
        EXPECT_EQ(extras.learnt(Lesson::Barrier), c.learnt);
    }

    Extras additions = everyAddition;
    additions.lessonsLearnt = everyLesson & ~bitOf(Lesson::Stroke);
    startPlaying(additions);
    // Falling alone teaches nothing; a tap each time the craft has sunk back holds it.
    game.frames(60);
    EXPECT_FALSE(extras.learnt(Lesson::Stroke));
    player.y = middleY;
    player.vy = 0.0f;
    for (int i = 0; i < 5 * 60 && !extras.learnt(Lesson::Stroke); i++) {
        if (player.vy < -120.0f) game.press(keyW);
        game.frames(1);
        game.release(keyW);
    }
    EXPECT_TRUE(extras.learnt(Lesson::Stroke));
}

TEST_F(Additions, barriersCloseTogetherBringTheirOwnLessonAndTheirOwnTipAtTheEnd) {
    Extras additions = everyAddition;
    additions.lessonsLearnt = everyLesson & ~(bitOf(Lesson::Cluster) | bitOf(Lesson::Barrier));
    startPlaying(additions);
    const float ahead = player.x + 320.0f;
    barrierAt(0, ahead, player.y - 120.0f);
    barrierAt(1, ahead + 60.0f, player.y);
    barrierAt(2, ahead + 120.0f, player.y + 120.0f);
    EXPECT_EQ(lessonWithin(30), Lesson::Cluster) << "before the single Barrier's";
    EXPECT_TRUE(barriersCloseTogetherAhead());
    game.frames(30);
    EXPECT_GT(inkBetween(game.readPicture(), lessonBandBottom, lessonBandTop), 300);

    player.health = 0.001f;
    player.x = ahead + 30.0f;  // on the middle one
    player.y = middleY;
    game.frames(2);
    ASSERT_EQ(gameState, GameState::GameOver);
    EXPECT_EQ(lessonOfTheEnd(), Lesson::Cluster);
    EXPECT_GT(inkBetween(game.readPicture(), 10, 24), 300) << "its tip";
}

// ---- the HUD ----

TEST_F(Additions, theHudCountsTheOrbsCarriedAndSpaceWithNoneKnocksAndMakesTheCountFlicker) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic" : "the additions");
        Extras additions = everyAddition;
        additions.classic = classic;
        startPlaying(additions);
        auto chainInk = [&] { return brightRedIn(game.readPicture(), 500, 4, 566, 28); };
        const int none = chainInk();
        carry(3);
        game.frames(1);
        const int three = chainInk();
        if (classic) {
            EXPECT_EQ(none + three, 0) << "the bare HUD";
        } else {
            EXPECT_GT(none, 40) << "a count of none is shown too";
            EXPECT_NE(three, none) << "0 and 3 look alike";
        }

        // Thrown, the chain is empty; the next Space finds nothing. The knock is reported before the
        // rules' step, as the loop's moment sees it.
        for (int throwsLeft = 3; throwsLeft >= 0; throwsLeft--) {
            game.press(keySpace);
            game.settle();
            reportedSounds.clear();
            beforeRules();
            const bool knocked = wasReported(Sound::NoOrb);
            reportedSounds.clear();
            game.frames(1);
            game.release(keySpace);
            game.frames(1);
            for (int i = 0; i < currentLevel.orbCount; i++)  // gone, so that the craft cannot take it again
                if (currentLevel.orbAt(i).isThrown()) currentLevel.orbAt(i).state = OrbState::Spent;
            EXPECT_EQ(knocked, throwsLeft == 0 && !classic) << throwsLeft << " orbs left";
        }
        if (classic) continue;
        int blank = 0, shown = 0;
        for (int i = 0; i < 20; i++) {
            game.frames(1);
            (chainInk() < 10 ? blank : shown)++;
        }
        EXPECT_GT(blank, 2) << "the count flickers";
        EXPECT_GT(shown, 2);
        game.frames(30);
        EXPECT_GT(chainInk(), 40) << "and settles";
    }
}

TEST_F(Additions, underAQuarterOfHealthTheHealthBandsEdgePulsesRedAndNotAboveOrInClassic) {
    const struct {
        const char* what;
        float health;
        bool classic;
        bool red;
    } cases[] = {
        {"low", 0.2f, false, true},
        {"half", 0.5f, false, false},
        {"low in classic", 0.2f, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Extras additions = everyAddition;
        additions.classic = c.classic;
        startPlaying(additions);
        player.health = c.health;
        // Along the band's top edge, right of the bar itself (which is dark red, not bright).
        int strongest = 0, weakest = 1 << 30;
        for (int i = 0; i < 70; i++) {
            game.frames(1);
            const int red = redIn(game.readPicture(), 330, 14.5f, 630, 16);
            strongest = std::max(strongest, red);
            weakest = std::min(weakest, red);
        }
        if (c.red) {
            EXPECT_GT(strongest, 200);
            EXPECT_LT(weakest, strongest) << "it pulses";
        } else {
            EXPECT_EQ(strongest, 0);
        }
    }
}

}  // namespace
