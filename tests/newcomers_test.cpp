// newcomers_test.cpp -- the options screen, trying again, what a try did, the game's speed and how it starts, through the real loop
//
// Each is seen where a player sees it: in the frame the loop draws (headless, on real OpenGL), in
// the state the keys lead to, in the settings file. Classic has none of them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "additions/extras.h"
#include "additions/options.h"
#include "additions/pause.h"
#include "app/loop.h"
#include "app/settings.h"
#include "app/window.h"
#include "flow/frame.h"
#include "flow/states.h"
#include "game/orb.h"
#include "game/player.h"
#include "game/virus.h"
#include "platform/keys.h"
#include "platform/timer.h"
#include "support/game_driver.h"
#include "world/level.h"

namespace {

namespace fs = std::filesystem;

constexpr int viewWidth = 800;  // the first window
constexpr int viewHeight = 600;
constexpr float frameToView = 800.0f / 640.0f;
constexpr int inkLevel = 200;  // the captions' letters are near white
constexpr int firstLevelKillable = 14;
constexpr float stageX = 1000.0f;

// A rectangle of the frame, origin at the bottom left as the overlays lay it out.
struct Band {
    float left, bottom, right, top;
};
constexpr Band titleBand = {200, 370, 440, 420};  // the options screen's title
constexpr Band tryBand = {100, 428, 540, 450};    // what the try did, on Game Over and Level Completed
constexpr Band retryBand = {180, 402, 460, 422};  // R, to try again
constexpr Band confirmBand = {120, 452, 520, 476};

// Near-white pixels inside a band of the frame.
int inkIn(const std::vector<uint8_t>& picture, const Band& band) {
    int ink = 0;
    for (int y = int(band.bottom * frameToView); y < int(band.top * frameToView); y++)
        for (int x = int(band.left * frameToView); x < int(band.right * frameToView); x++) {
            const Colour c = pixelOf(picture, viewWidth, x, y);
            if (c.r > inkLevel && c.g > inkLevel && c.b > inkLevel) ink++;
        }
    return ink;
}

// The mean colour of a band.
Colour meanIn(const std::vector<uint8_t>& picture, const Band& band) {
    Colour sum = {0, 0, 0, 0};
    int count = 0;
    for (int y = int(band.bottom * frameToView); y < int(band.top * frameToView); y++)
        for (int x = int(band.left * frameToView); x < int(band.right * frameToView); x++) {
            const Colour c = pixelOf(picture, viewWidth, x, y);
            sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b, 0};
            count++;
        }
    return {sum.r / float(count), sum.g / float(count), sum.b / float(count), 0};
}

class Newcomers : public ::testing::Test {
protected:
    void TearDown() override { startWindow = StartWindow::Ask; }

    // A key pressed as a player presses it: down for a frame, up for the next, so that two presses
    // of one key are two.
    void key(int code) {
        game.tap(code);
        game.frames(1);
    }

    // From the menu into play, the craft alone in a wide stretch of the first tunnel.
    void startPlaying(const Extras& additions = everyAddition) {
        ASSERT_TRUE(game.start(driverFrameSeconds, false, additions));
        game.play();
        game.clearStage();
        const float y = (currentLevel.floorAt(stageX) + currentLevel.ceilingAt(stageX)) / 2;
        currentLevel.cameraX = stageX;
        currentLevel.cameraY = y;
        player.x = stageX;
        player.y = y;
        game.frames(1);
    }

    // The last of the craft's health taken by a Drifter on it, with some viruses destroyed.
    void loseTheGame(int destroyed) {
        currentLevel.virusesLeft = firstLevelKillable - destroyed;
        player.health = 0.001f;
        Virus& drifter = currentLevel.virusAt(0);
        drifter = Virus(VirusKind::Drifter, player.x + 2.0f, player.y, 0.0f);
        drifter.activate();
        game.frames(2);
    }

    GameDriver game;
};

// ---- the options screen ----

TEST_F(Newcomers, oOnTheMenuOpensTheOptionsScreenWhichHoldsTheMenusKeysAndOLeavesIt) {
    ASSERT_TRUE(game.start(driverFrameSeconds, false, everyAddition));
    const int titleOnTheMenu = inkIn(game.readPicture(), titleBand);
    game.tap(keyO);
    ASSERT_TRUE(optionsOpen());
    game.frames(1);
    EXPECT_GT(inkIn(game.readPicture(), titleBand), titleOnTheMenu + 400) << "\"Options\" over the menu";

    // The menu's keys reach nothing while it is up.
    game.tap(keyP);
    game.tap(keyH);
    EXPECT_EQ(gameState, GameState::Menu);
    EXPECT_TRUE(optionsOpen());

    game.tap(keyO);
    EXPECT_FALSE(optionsOpen());
    game.frames(1);
    EXPECT_EQ(gameState, GameState::Menu);
    game.play();
    EXPECT_EQ(gameState, GameState::Playing) << "the menu heeds its keys again";

    // M leaves it too.
    startPlaying();
    game.tap(keyP);
    game.tap(keyO);
    ASSERT_TRUE(optionsOpen());
    game.tap(keyM);
    EXPECT_FALSE(optionsOpen());
}

TEST_F(Newcomers, fromAPausedGameTheOptionsScreenKeepsTheWorldStillAndLeavesThePauseAsItWas) {
    startPlaying();
    game.tap(keyO);
    EXPECT_FALSE(optionsOpen()) << "O in play, not paused, does nothing";
    game.tap(keyP);
    ASSERT_TRUE(gamePaused());
    game.tap(keyO);
    ASSERT_TRUE(optionsOpen());
    const Player held = player;
    game.tap(keyP);  // the pause key on the options screen neither resumes nor leaves
    game.press(keyD);
    game.frames(30);
    game.release(keyD);
    EXPECT_TRUE(optionsOpen());
    EXPECT_TRUE(gamePaused());
    EXPECT_EQ(player.x, held.x);
    EXPECT_EQ(player.y, held.y);
    game.tap(keyO);
    EXPECT_FALSE(optionsOpen());
    EXPECT_TRUE(gamePaused()) << "back to the pause";
    game.tap(keyP);
    game.frames(2);
    EXPECT_FALSE(gamePaused());
    EXPECT_NE(player.y, held.y) << "play goes on";
}

// Every row, by the keys, and the line that confirms each change.
TEST_F(Newcomers, theOptionsScreensKeysChangeEveryRowAndALineConfirmsEachChange) {
    ASSERT_TRUE(game.start(driverFrameSeconds, false, everyAddition));
    key(keyO);
    EXPECT_EQ(optionSelected(), OptionRow::Sound);
    game.frames(1);
    EXPECT_EQ(inkIn(game.readPicture(), confirmBand), 0) << "nothing changed yet";

    key(keySpace);
    EXPECT_FALSE(extras.sound);
    game.frames(1);
    EXPECT_GT(inkIn(game.readPicture(), confirmBand), 100) << "\"Sound off\" at the top";
    key(keyS);
    key(keyD);
    EXPECT_FALSE(extras.music);
    key(keyArrowDown);
    key(keyReturn);
    EXPECT_FALSE(extras.hints);
    key(keyS);
    key(keyA);
    EXPECT_FALSE(extras.pauseOnFocusLoss);
    key(keyS);
    key(keyD);
    EXPECT_EQ(extras.start(), StartMode::Window);
    key(keyD);
    EXPECT_EQ(extras.start(), StartMode::FullScreen);
    key(keyD);
    EXPECT_EQ(extras.start(), StartMode::Ask) << "round again";
    key(keyA);
    EXPECT_EQ(extras.start(), StartMode::FullScreen);
    key(keyS);
    for (int speed = 1; speed < gameSpeedKinds; speed++) {
        key(keyArrowRight);
        EXPECT_EQ(extras.speedPercent(), gameSpeeds[speed]);
    }
    key(keyW);
    key(keyArrowUp);
    EXPECT_EQ(optionSelected(), OptionRow::PauseOnFocusLoss);
    key(keyW);
    key(keyW);
    key(keyW);
    key(keyW);
    EXPECT_EQ(optionSelected(), OptionRow::Back) << "up from the first row is the last";
    key(keySpace);
    EXPECT_FALSE(optionsOpen()) << "Back leaves";

    // The line fades within a few seconds; N and U bring it back.
    game.frames(150);
    EXPECT_EQ(inkIn(game.readPicture(), confirmBand), 0);
    key(keyN);
    game.frames(1);
    EXPECT_TRUE(extras.sound);
    EXPECT_GT(inkIn(game.readPicture(), confirmBand), 100) << "N is confirmed";
}

// A controller alone: Back opens and leaves the screen, B and A choose rows, X and the d-pad change them.
TEST_F(Newcomers, aControllerOpensTheOptionsScreenChoosesAndChangesItsRowsAndLeavesIt) {
    ASSERT_TRUE(game.start(driverFrameSeconds, false, everyAddition));
    auto button = [&](PadButton pressed) {
        game.headless().queueEvent({EventType::PadDown, 0, 0, 0, 0, 3, pressed});
        game.frames(1);
        game.headless().queueEvent({EventType::PadUp, 0, 0, 0, 0, 3, pressed});
        game.settle();
        game.frames(1);
    };
    button(PadButton::Back);
    ASSERT_TRUE(optionsOpen());
    button(PadButton::East);
    EXPECT_EQ(optionSelected(), OptionRow::Music);
    button(PadButton::West);
    EXPECT_FALSE(extras.music);
    button(PadButton::South);
    EXPECT_EQ(optionSelected(), OptionRow::Sound);
    button(PadButton::DpadRight);
    EXPECT_FALSE(extras.sound);
    button(PadButton::Back);
    EXPECT_FALSE(optionsOpen());
    EXPECT_EQ(gameState, GameState::Menu);
}

// Each row a rectangle of its own, inside the frame, where the chosen one is drawn: for pointing.
TEST_F(Newcomers, everyOptionRowHasARectangleOfItsOwnWhereItIsDrawn) {
    ASSERT_TRUE(game.start(driverFrameSeconds, false, everyAddition));
    game.tap(keyO);
    for (int i = 0; i < optionRows; i++) {
        const RowBox box = optionRowBox(OptionRow(i));
        EXPECT_GT(box.right - box.left, 100.0f);
        EXPECT_GT(box.top - box.bottom, 16.0f);
        EXPECT_TRUE(box.left >= 0 && box.right <= frameWidth && box.bottom >= 0 && box.top <= frameHeight);
        for (int j = i + 1; j < optionRows; j++) {
            const RowBox other = optionRowBox(OptionRow(j));
            EXPECT_TRUE(box.bottom >= other.top || other.bottom >= box.top) << i << " and " << j << " overlap";
        }
    }
    // The chosen row is lit, warm, in its rectangle; the others are not.
    for (int i = 0; i < optionRows; i++) {
        selectOption(OptionRow(i));
        game.frames(1);
        const std::vector<uint8_t> picture = game.readPicture();
        for (int j = 0; j < optionRows; j++) {
            const RowBox box = optionRowBox(OptionRow(j));
            const Colour mean = meanIn(picture, {box.left + 2, box.bottom + 2, box.right - 2, box.top - 2});
            if (i == j) {
                EXPECT_GT(mean.r - mean.b, 30.0f) << "row " << j;
            } else {
                EXPECT_LT(mean.r - mean.b, 30.0f) << "row " << j << " lit while " << i << " is chosen";
            }
        }
    }
    EXPECT_TRUE(optionRowBox(OptionRow::Back).contains(frameWidth / 2, optionRowBox(OptionRow::Back).bottom + 1));
}

// ---- the speed and how the game starts, kept in the settings file ----

class NewcomersSettings : public Newcomers {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tarvenna-newcomers-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        path = (folder / "settings").string();
    }
    void TearDown() override {
        Newcomers::TearDown();
        loadSettings("");
        fs::remove_all(folder);
    }

    fs::path folder;
    std::string path;
};

// A frame step of the headless clock, as the game's clock turns it: 1 / 50 s at 100 %.
constexpr float frameSeconds = 0.02f;

TEST_F(NewcomersSettings, aSpeedAndAWayToStartChosenOnTheScreenAreKeptAndRunTheNextStart) {
    loadSettings(path);
    ASSERT_TRUE(game.start(frameSeconds, false, extras));
    EXPECT_NEAR(frameDelta, frameSeconds, 1e-6f) << "the design's pace to begin with";
    key(keyO);
    for (int i = 0; i < int(OptionRow::Start); i++) key(keyS);
    key(keyD);  // straight into a window
    key(keyS);
    key(keyD);
    key(keyD);  // 80 %
    ASSERT_EQ(extras.speedPercent(), 80);
    key(keyO);
    game.frames(1);  // the menu's pass keeps what changed
    game.press(keyEscape);
    game.frames(1);
    ASSERT_FALSE(game.running());

    std::ifstream file(path);
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    EXPECT_NE(text.find("\nstart = window\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\ngame-speed = 80\n"), std::string::npos) << text;

    // The next start: no question, a window, and the clock at four fifths of the counter's pace.
    extras = Extras();
    loadSettings(path);
    ASSERT_TRUE(game.start(frameSeconds, false, extras));
    EXPECT_EQ(game.headless().messageCount, 0) << "the question was asked: " << game.headless().lastMessage;
    EXPECT_FALSE(fullScreenMode);
    EXPECT_NEAR(frameDelta, 0.8f * frameSeconds, 1e-6f);
    game.play();
    const float before = player.vy;
    game.frames(1);
    EXPECT_NEAR(player.vy - before, -160.0f * 0.8f * frameSeconds, 1e-3f) << "gravity over the slowed step";

    // Shown on the screen as chosen: the row's value, in white while another row is chosen.
    key(keyP);
    key(keyO);
    game.frames(1);
    const RowBox row = optionRowBox(OptionRow::Speed);
    const Band value = {row.right - 90, row.bottom, row.right, row.top};
    const int eighty = inkIn(game.readPicture(), value);
    EXPECT_GT(eighty, 50);
    changeOption(OptionRow::Speed, -1);
    selectOption(OptionRow::Sound);
    game.frames(1);
    EXPECT_NE(inkIn(game.readPicture(), value), eighty) << "80 % and 90 % look alike";
}

TEST_F(Newcomers, theQuestionIsAskedExactlyAsDesignedUnlessTheSettingsOrTheCommandLineSayHowToStart) {
    const struct {
        const char* what;
        bool classic;
        StartMode setting;
        StartWindow commandLine;
        bool asked;
        bool fullScreen;
    } cases[] = {
        {"as designed", false, StartMode::Ask, StartWindow::Ask, true, false},
        {"straight into a window", false, StartMode::Window, StartWindow::Ask, false, false},
        // The headless display offers no full-screen mode: the game says so and, told No, ends.
        {"straight into full screen", false, StartMode::FullScreen, StartWindow::Ask, false, true},
        {"--windowed over full screen", false, StartMode::FullScreen, StartWindow::Windowed, false, false},
        {"classic asks whatever the setting", true, StartMode::Window, StartWindow::Ask, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Extras additions = everyAddition;
        additions.classic = c.classic;
        additions.startMode = uint8_t(c.setting);
        startWindow = c.commandLine;
        if (c.fullScreen) {
            EXPECT_FALSE(game.start(driverFrameSeconds, false, additions));
            EXPECT_EQ(game.headless().messageCount, 2) << "the mode refused, then the end; no question";
            EXPECT_STREQ(game.headless().lastMessage, "Program Will Now Close.");
            continue;
        }
        ASSERT_TRUE(game.start(driverFrameSeconds, false, additions));
        EXPECT_EQ(game.headless().messageCount, c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_STREQ(game.headless().lastMessage, "Would You Like To Run In Fullscreen Mode?");
        }
        EXPECT_FALSE(fullScreenMode);
    }
}

// ---- Game Over and Level Completed ----

TEST_F(Newcomers, gameOverTellsTheTryAndROrAControllersStartPlaysTheFirstLevelAfreshInOneStep) {
    for (const bool byController : {false, true}) {
        SCOPED_TRACE(byController ? "Start" : "R");
        startPlaying();
        game.frames(120);
        loseTheGame(3);
        ASSERT_EQ(gameState, GameState::GameOver);
        const std::vector<uint8_t> three = game.readPicture();
        EXPECT_GT(inkIn(three, tryBand), 500) << "the viruses destroyed and the time";
        EXPECT_GT(inkIn(three, retryBand), 300) << "R to try again";
        currentLevel.virusesLeft = firstLevelKillable - 4;
        game.frames(1);
        EXPECT_NE(inkIn(game.readPicture(), tryBand), inkIn(three, tryBand)) << "3 and 4 destroyed look alike";

        if (byController) {
            game.headless().queueEvent({EventType::PadDown, 0, 0, 0, 0, 7, PadButton::Start});
            game.frames(1);
            game.headless().queueEvent({EventType::PadUp, 0, 0, 0, 0, 7, PadButton::Start});
            game.settle();
        } else {
            game.press(keyR);
            game.frames(1);
        }
        EXPECT_EQ(gameState, GameState::Playing) << "M and then P, in one step";
        EXPECT_EQ(levelIndex, 0);
        EXPECT_EQ(currentLevel.virusesLeft, firstLevelKillable) << "the levels built afresh";
        EXPECT_EQ(player.health, 1.0f);
        game.frames(5);
        EXPECT_EQ(gameState, GameState::Playing) << "a held R does nothing in play";
        game.release(keyR);
        game.settle();
    }
}

TEST_F(Newcomers, mStillLeadsToTheMenuAndLevelCompletedKeepsCAndTellsTheTry) {
    startPlaying();
    loseTheGame(0);
    game.tap(keyM);
    EXPECT_EQ(gameState, GameState::Menu);

    startPlaying();
    game.frames(60);
    currentLevel.virusesLeft = 0;
    game.frames(2);
    ASSERT_EQ(gameState, GameState::LevelCompleted);
    EXPECT_GT(inkIn(game.readPicture(), tryBand), 500);
    game.tap(keyR);
    EXPECT_EQ(gameState, GameState::LevelCompleted) << "R tries again only a lost game";
    game.tap(keyC);
    EXPECT_EQ(gameState, GameState::Playing);
    EXPECT_EQ(levelIndex, 1);
}

// ---- classic ----

TEST_F(Newcomers, classicHasNoOptionsScreenNoRetryKeyAndTheDesignsPaceWhateverTheSettingsSay) {
    Extras classic = classicGame;
    classic.gameSpeed = uint8_t(gameSpeedKinds - 1);
    constexpr float step = 0.02f;
    ASSERT_TRUE(game.start(step, false, classic));
    EXPECT_NEAR(frameDelta, step, 1e-6f);
    game.tap(keyO);
    EXPECT_FALSE(optionsOpen());
    game.play();
    game.frames(1);
    loseTheGame(2);
    ASSERT_EQ(gameState, GameState::GameOver);
    EXPECT_EQ(inkIn(game.readPicture(), tryBand), 0);
    game.tap(keyR);
    EXPECT_EQ(gameState, GameState::GameOver);
    game.headless().queueEvent({EventType::PadDown, 0, 0, 0, 0, 7, PadButton::Start});
    game.frames(2);
    EXPECT_EQ(gameState, GameState::GameOver);
}

// The additions only add: with every one on, a stretch of play at the design's pace draws the
// design's picture, pixel for pixel, but for the numbers they write at the bars' right ends.
TEST_F(Newcomers, withEveryAdditionOnPlayDrawsTheDesignsPictureButForTheHudsNumbers) {
    constexpr Band numbers = {490, 0, 640, 32};
    std::vector<uint8_t> pictures[2];
    for (const bool classic : {true, false}) {
        Extras additions = everyAddition;
        additions.classic = classic;
        additions.lessonsLearnt = ~0u;  // no line under the tunnel
        ASSERT_TRUE(game.start(driverFrameSeconds, false, additions));
        game.play();
        game.press(keyD);
        for (int i = 0; i < 90; i++) {
            if (i % 30 == 0) game.press(keyW);
            if (i % 30 == 3) game.release(keyW);
            game.frames(1);
        }
        game.release(keyD);
        game.frames(1);
        pictures[classic ? 0 : 1] = game.readPicture();
    }
    int differing = 0, elsewhere = 0;
    for (int y = 0; y < viewHeight; y++)
        for (int x = 0; x < viewWidth; x++) {
            if (colourDistance(pixelOf(pictures[0], viewWidth, x, y), pixelOf(pictures[1], viewWidth, x, y)) == 0) continue;
            differing++;
            const float u = float(x) / frameToView, v = float(y) / frameToView;
            if (!(u >= numbers.left && u < numbers.right && v >= numbers.bottom && v < numbers.top)) elsewhere++;
        }
    EXPECT_GT(differing, 100) << "the numbers are drawn";
    EXPECT_EQ(elsewhere, 0) << "the additions changed the design's picture";
}

}  // namespace
