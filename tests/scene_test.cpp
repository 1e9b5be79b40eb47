// scene_test.cpp -- the pictures the real loop leaves in the back buffer, against the Data/ pictures
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/timer.h"
#include "assets/sprites.h"
#include "flow/states.h"
#include "game/player.h"
#include "game/projectile.h"
#include "support/game_driver.h"
#include "world/level.h"

namespace {

constexpr int windowWidth = 800;  // the first window
constexpr int windowHeight = 600;
// The 640 x 480 frame of the screens and the HUD.
constexpr float frameWidth = 640.0f;
constexpr float frameHeight = 480.0f;
// At the sprites' depth the view spans this many world units across the window.
constexpr float worldAcross = 3200.0f / 3.0f;
constexpr float worldUp = 800.0f;

constexpr float stageX = 3000.0f;
constexpr float darkY = -5000.0f;  // far below the tunnel: nothing of it in view
constexpr float craftX = -200.0f;  // where the craft waits, from the camera, inside the dead zone
constexpr float craftY = -150.0f;
constexpr int overlayFrames = 3;
constexpr float animStart = 0.6f;

constexpr float colourSlack = 4.0f;  // the driver filters and blends in 8 bits
constexpr float barSlack = 1.0f;
constexpr float edgePixels = 2.0f;   // pixels this close to a quad's edge are left out
const Colour healthRed = {128, 0, 0, 255};
const Colour progressGreen = {0, 128, 0, 255};

const Picture& picture(const std::string& path) {
    static std::map<std::string, Picture> loaded;
    auto found = loaded.find(path);
    if (found == loaded.end()) {
        found = loaded.emplace(path, Picture()).first;
        EXPECT_TRUE(found->second.load(path.c_str())) << path;
    }
    return found->second;
}

// A frame as read back, with its size.
struct Frame {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    Colour at(int x, int y) const { return pixelOf(pixels, width, x, y); }
};

// Sample points where the picture differs from what was expected, with the first few described.
struct Mismatches {
    int count = 0;
    int samples = 0;
    std::string firstFew;
    void add(int x, int y, const Colour& got, const Colour& wanted) {
        if (count++ >= 4) return;
        std::ostringstream line;
        line << " (" << x << "," << y << ") got " << got.r << "," << got.g << "," << got.b << " wanted "
             << int(wanted.r) << "," << int(wanted.g) << "," << int(wanted.b) << ";";
        firstFew += line.str();
    }
};

// A button: its rectangle on the 640 x 480 frame and its band of the buttons picture.
struct Button {
    float x0, y0, x1, y1, t0, t1;
};

// What a screen picture with its buttons leaves at a window pixel; false near a button's edge.
bool expectedScreenPixel(const Frame& frame, const Picture& screen, const std::vector<Button>& buttons, int x, int y,
                         Colour& wanted) {
    const float u = (float(x) + 0.5f) * frameWidth / float(frame.width);
    const float v = (float(y) + 0.5f) * frameHeight / float(frame.height);
    const float edge = edgePixels * frameWidth / float(frame.width);
    wanted = blendOver(screen.sample(u / frameWidth, v / frameHeight), 1.0f, black);
    for (const Button& b : buttons) {
        if (u < b.x0 - edge || u > b.x1 + edge || v < b.y0 - edge || v > b.y1 + edge) continue;
        if (u < b.x0 + edge || u > b.x1 - edge || v < b.y0 + edge || v > b.y1 - edge) return false;
        const float s = (u - b.x0) / (b.x1 - b.x0);
        const float t = b.t0 + (v - b.y0) / (b.y1 - b.y0) * (b.t1 - b.t0);
        wanted = blendOver(picture("Data/buttons.tga").sample(s, t), 1.0f, wanted);
    }
    return true;
}

Mismatches compareScreen(const Frame& frame, const Picture& screen, const std::vector<Button>& buttons) {
    constexpr int stepX = 13, stepY = 11;  // about 2500 points, off the pixel grid's rhythm
    Mismatches result;
    for (int y = stepY / 2; y < frame.height; y += stepY)
        for (int x = stepX / 2; x < frame.width; x += stepX) {
            Colour wanted;
            if (!expectedScreenPixel(frame, screen, buttons, x, y, wanted)) continue;
            result.samples++;
            const Colour got = frame.at(x, y);
            if (colourDistance(got, wanted) > colourSlack) result.add(x, y, got, wanted);
        }
    return result;
}

// Where a sprite of the sheet, body and overlay alike, is drawn: centred at a camera-relative
// point, scaled and faded. Compares every few pixels strictly inside its quad, over black.
struct SpriteAt {
    const Sprite* body;
    const Sprite* overlay;  // none for a shot
    float x, y;  // camera-relative centre
    float scale = 1.0f;
    float alpha = 1.0f;
};

Mismatches compareSprite(const Frame& frame, const SpriteAt& sprite) {
    constexpr int step = 3;
    const Picture& sheet = picture("Data/viruses.tga");
    const float pixelsPerUnit = float(frame.width) / worldAcross;
    const float centreX = float(frame.width) / 2 + sprite.x * pixelsPerUnit;
    const float centreY = float(frame.height) / 2 + sprite.y * float(frame.height) / worldUp;
    const float halfWidth = sprite.body->width / 2 * sprite.scale * pixelsPerUnit;
    const float halfHeight = sprite.body->height / 2 * sprite.scale * pixelsPerUnit;
    Mismatches result;
    for (float dy = -halfHeight + edgePixels; dy < halfHeight - edgePixels; dy += step)
        for (float dx = -halfWidth + edgePixels; dx < halfWidth - edgePixels; dx += step) {
            const int x = int(std::floor(centreX + dx));
            const int y = int(std::floor(centreY + dy));
            if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) continue;
            // Where the pixel's centre falls on the quad, 0 to 1 across and up.
            const float across = (float(x) + 0.5f - centreX) / (2 * halfWidth) + 0.5f;
            const float up = (float(y) + 0.5f - centreY) / (2 * halfHeight) + 0.5f;
            auto texel = [&](const Sprite& s) {
                return sheet.sample(s.s0 + across * (s.s1 - s.s0), s.t0 + up * (s.t1 - s.t0));
            };
            const Colour body = blendOver(texel(*sprite.body), sprite.alpha, black);
            const Colour wanted = sprite.overlay ? blendOver(texel(*sprite.overlay), sprite.alpha, body) : body;
            result.samples++;
            const Colour got = frame.at(x, y);
            if (colourDistance(got, wanted) > colourSlack) result.add(x, y, got, wanted);
        }
    return result;
}

class Scene : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.start()) << "the scene did not initialise; are the ten Data/ pictures there?";
    }

    Frame frameAfterOnePass() {
        game.frames(1);
        Frame frame;
        frame.width = game.viewWidth();
        frame.height = game.viewHeight();
        frame.pixels = game.readPicture();
        return frame;
    }

    // Play with nothing in view: the camera far below the tunnel, every orb, virus and shot gone,
    // the craft to one side, unturned, with overlay frame 0. Set again before every frame, since
    // each frame's world step moves things on.
    void stage() {
        if (gameState != GameState::Playing) game.play();
        game.clearStage();
        gameState = GameState::Playing;
        currentLevel.cameraX = stageX;
        currentLevel.cameraY = darkY;
        player.x = stageX + craftX;
        player.y = darkY + craftY;
        player.vx = player.vy = 0.0f;
        player.health = 1.0f;
        player.spin = player.tilt = 0.0f;
        animFrame = 0;
        animTimer = animStart;
    }

    GameDriver game;
};

TEST_F(Scene, everyScreenShowsItsOwnPictureAndButtonsStretchedOverTheWindow) {
    const std::vector<Button> menuButtons = {
        {240, 80, 400, 120, 0.375f, 0.5f},
        {240, 140, 400, 180, 0.75f, 0.875f},
        {240, 200, 400, 240, 0.625f, 0.75f},
        {240, 260, 400, 300, 0.5f, 0.625f},
    };
    const std::vector<Button> backButton = {{460, 20, 620, 60, 0.875f, 1.0f}};
    struct Case {
        GameState state;
        const char* picture;
        std::vector<Button> buttons;
    };
    const Case cases[] = {
        {GameState::Menu, "Data/menu.tga", menuButtons},
        {GameState::Help, "Data/help.tga", backButton},
        {GameState::Controls, "Data/controls.tga", backButton},
        {GameState::GameOver, "Data/gameover.tga", {}},
        {GameState::LevelCompleted, "Data/levelcompleted.tga", {}},
        {GameState::GameCompleted, "Data/gamecompleted.tga", {}},
    };
    const int caseCount = int(std::size(cases));
    for (int i = 0; i < caseCount; i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.picture);
        gameState = c.state;
        const Frame frame = frameAfterOnePass();
        ASSERT_EQ(frame.width, windowWidth);
        ASSERT_EQ(frame.height, windowHeight);
        const Mismatches own = compareScreen(frame, picture(c.picture), c.buttons);
        EXPECT_GT(own.samples, 1000);
        EXPECT_EQ(own.count, 0) << "of " << own.samples << ":" << own.firstFew;

        // And it is not some other screen's picture.
        const Case& other = cases[(i + 1) % caseCount];
        const Mismatches wrong = compareScreen(frame, picture(other.picture), c.buttons);
        EXPECT_GT(wrong.count, wrong.samples / 4) << "looks like " << other.picture;
    }
}

TEST_F(Scene, aScreenStretchesOverTheWindowAfterItIsResized) {
    gameState = GameState::Help;
    PlatformEvent resized{EventType::Resized};
    resized.width = windowWidth / 2;  // smaller than the drawable, so that all of it can be read back
    resized.height = windowHeight / 2;
    game.headless().queueEvent(resized);
    const Frame frame = frameAfterOnePass();
    ASSERT_EQ(frame.width, resized.width);
    ASSERT_EQ(frame.height, resized.height);
    const Mismatches shown = compareScreen(frame, picture("Data/help.tga"), {{460, 20, 620, 60, 0.875f, 1.0f}});
    EXPECT_GT(shown.samples, 500);
    EXPECT_EQ(shown.count, 0) << "of " << shown.samples << ":" << shown.firstFew;
}

TEST_F(Scene, hudBarsMeasureHealthAndTheShareOfVirusesLeftUnderTheirTitles) {
    struct Case {
        float health;
        int virusesLeft;  // of the first level's 14 killable
        float healthPixels, progressPixels;
    };
    const Case cases[] = {
        {1.0f, 14, 800, 800},
        {0.5f, 7, 400, 400},
        {0.25f, 3, 200, 800.0f * 3 / 14},
        {-0.02f, 1, 0, 800.0f / 14},  // no health bar at all; the progress bar hides under its title
    };
    const float titlePixels = 60;  // 48 frame units
    const float barPixels = 20;    // 16 frame units
    const Picture& titles = picture("Data/barTitles.tga");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "health " << c.health << ", viruses left " << c.virusesLeft);
        stage();
        player.health = c.health;
        currentLevel.virusesLeft = c.virusesLeft;
        const Frame frame = frameAfterOnePass();
        ASSERT_EQ(gameState, GameState::Playing);

        // Each bar runs from the right end of its title to its length, one bar high.
        struct Bar {
            Colour colour;
            float length;
            int row;
        };
        for (const Bar& bar : {Bar{healthRed, c.healthPixels, 10}, Bar{progressGreen, c.progressPixels, 30}}) {
            int end = int(titlePixels);
            while (end < frame.width && colourDistance(frame.at(end, bar.row), bar.colour) <= barSlack) end++;
            EXPECT_NEAR(float(end), std::max(bar.length, titlePixels), 1.0f) << "bar in row " << bar.row;
            if (bar.length > titlePixels + 2) {
                const int x = int(titlePixels + bar.length) / 2;
                const int bottom = int(float(bar.row) / barPixels) * int(barPixels);
                EXPECT_LE(colourDistance(frame.at(x, bottom), bar.colour), barSlack);
                EXPECT_LE(colourDistance(frame.at(x, bottom + int(barPixels) - 1), bar.colour), barSlack);
            }
        }
        EXPECT_LE(colourDistance(frame.at(int(titlePixels) + 5, int(2 * barPixels) + 1), black), barSlack)
            << "nothing above the bars";

        // The titles: the upper half of the picture over the health bar, the lower over progress.
        Mismatches titleMismatches;
        for (int y = 0; y < int(2 * barPixels); y++)
            for (int x = 0; x < int(titlePixels); x++) {
                const bool health = y < int(barPixels);
                const float s = (float(x) + 0.5f) / titlePixels;
                const float t = (health ? 0.5f : 0.0f) + (float(y % int(barPixels)) + 0.5f) / barPixels * 0.5f;
                const float length = health ? c.healthPixels : c.progressPixels;
                const Colour under = float(x) + 0.5f < length ? (health ? healthRed : progressGreen) : black;
                const Colour wanted = blendOver(titles.sample(s, t), 1.0f, under);
                titleMismatches.samples++;
                const Colour got = frame.at(x, y);
                if (colourDistance(got, wanted) > colourSlack) titleMismatches.add(x, y, got, wanted);
            }
        EXPECT_EQ(titleMismatches.count, 0) << "of " << titleMismatches.samples << ":" << titleMismatches.firstFew;
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << "texturing is on again after the HUD";
    }
}

// The frame after the last kill already shows the screen of the win, drawn over whatever the game
// scene left set up.
TEST_F(Scene, theFrameAfterTheLastKillShowsTheWinsScreenNotTheGameScene) {
    struct Case {
        int level;
        GameState shown;
        const char* picture;
    };
    const Case cases[] = {
        {0, GameState::LevelCompleted, "Data/levelcompleted.tga"},
        {1, GameState::GameCompleted, "Data/gamecompleted.tga"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        levelIndex = c.level;
        currentLevel = copyLevel(c.level);
        gameState = GameState::Playing;
        stage();
        game.frames(1);  // one frame of play, so the HUD's matrices are what the screen starts from
        stage();
        currentLevel.virusesLeft = 0;
        const Frame frame = frameAfterOnePass();
        EXPECT_EQ(gameState, c.shown);
        const Mismatches shown = compareScreen(frame, picture(c.picture), {});
        EXPECT_EQ(shown.count, 0) << "of " << shown.samples << ":" << shown.firstFew;
    }
}

// The craft is drawn where it stood before the camera moved after it; everything after it sees
// the moved camera.
TEST_F(Scene, theCraftIsDrawnWhereItStoodBeforeTheCameraFollowedIt) {
    stage();
    const float aheadX = 300.0f;  // 180 beyond the dead zone's right edge
    const float cameraStep = 180.0f;
    const float aboveY = 100.0f;
    player.x = stageX + aheadX;
    player.y = darkY + aboveY;
    const int virusIndex = 4;
    Virus& virus = currentLevel.virusAt(virusIndex);
    virus = Virus(VirusKind::Drifter, stageX + cameraStep, darkY - 150.0f, 0.0f);
    virus.activate();
    const int virusFrame = (virusIndex + animFrame) % overlayFrames;
    // Orbs are drawn before the camera moves, shots after.
    const int orbIndex = 3;
    currentLevel.orbAt(orbIndex) = Orb(stageX + 150.0f, darkY - 50.0f);
    const int orbFrame = (orbIndex + animFrame) % overlayFrames;
    spawnProjectile(ProjectileKind::StalkerShot, stageX + cameraStep - 250.0f, darkY + 200.0f, 100.0f, 0.0f);

    const Frame frame = frameAfterOnePass();
    EXPECT_EQ(currentLevel.cameraX, stageX + cameraStep);
    const SpriteAt craftBefore{&playerSprite, &playerFrames[0], aheadX, aboveY};
    const SpriteAt craftAfter{&playerSprite, &playerFrames[0], aheadX - cameraStep, aboveY};
    const SpriteAt virusMoved{&virusSprites[0], &virusFrames[0][virusFrame], 0.0f, -150.0f};
    const SpriteAt virusUnmoved{&virusSprites[0], &virusFrames[0][virusFrame], cameraStep, -150.0f};

    const Mismatches craft = compareSprite(frame, craftBefore);
    EXPECT_EQ(craft.count, 0) << "of " << craft.samples << ":" << craft.firstFew;
    EXPECT_GT(compareSprite(frame, craftAfter).count, craft.samples / 4) << "drawn after the camera move";
    const Mismatches drifter = compareSprite(frame, virusMoved);
    EXPECT_EQ(drifter.count, 0) << "of " << drifter.samples << ":" << drifter.firstFew;
    EXPECT_GT(compareSprite(frame, virusUnmoved).count, drifter.samples / 4) << "drawn before the camera move";

    const Mismatches orb = compareSprite(frame, {&orbSprite, &orbFrames[orbFrame], 150.0f, -50.0f});
    EXPECT_EQ(orb.count, 0) << "of " << orb.samples << ":" << orb.firstFew;
    EXPECT_GT(compareSprite(frame, {&orbSprite, &orbFrames[orbFrame], 150.0f - cameraStep, -50.0f}).count,
              orb.samples / 4)
        << "drawn after the camera move";
    const Mismatches shot = compareSprite(frame, {&projectileSprites[0], nullptr, -250.0f, 200.0f});
    EXPECT_EQ(shot.count, 0) << "of " << shot.samples << ":" << shot.firstFew;
    EXPECT_GT(compareSprite(frame, {&projectileSprites[0], nullptr, cameraStep - 250.0f, 200.0f}).count,
              shot.samples / 4)
        << "drawn before the camera move";
}

TEST_F(Scene, aVirusDyingForOneSecondIsDrawnFiveTimesAsLargeAtHalfStrengthWithOverlayZero) {
    stage();
    animFrame = 1;  // a live virus of this index would show overlay frame 1
    const int index = 6;
    Virus& virus = currentLevel.virusAt(index);
    virus = Virus(VirusKind::Drifter, stageX + 100.0f, darkY + 80.0f, 0.0f);
    virus.die();
    virus.timer = 1.0f;
    const float grown = 5.0f;
    const float faded = 0.5f;

    const Frame frame = frameAfterOnePass();
    const Mismatches dying = compareSprite(frame, {&virusSprites[0], &virusFrames[0][0], 100.0f, 80.0f, grown, faded});
    EXPECT_EQ(dying.count, 0) << "of " << dying.samples << ":" << dying.firstFew;
    const Mismatches opaque = compareSprite(frame, {&virusSprites[0], &virusFrames[0][0], 100.0f, 80.0f, grown, 1.0f});
    EXPECT_GT(opaque.count, dying.samples / 4) << "not faded";
    const Mismatches liveFrame =
        compareSprite(frame, {&virusSprites[0], &virusFrames[0][(index + 1) % overlayFrames], 100.0f, 80.0f, grown,
                              faded});
    EXPECT_GT(liveFrame.count, 0) << "the overlay is frame 0 whatever the animation";
}

TEST_F(Scene, aShotBurstingForAnEighthOfASecondIsDrawnTwiceAsLargeAtHalfStrength) {
    stage();
    spawnProjectile(ProjectileKind::SpinnerShot, stageX + 150.0f, darkY + 120.0f, 100.0f, 0.0f);
    Projectile& shot = projectileAt(0);
    shot.burst();
    shot.age = 0.125f;
    const float grown = 2.0f;
    const float faded = 0.5f;

    const Frame frame = frameAfterOnePass();
    const Sprite& sprite = projectileSprites[int(ProjectileKind::SpinnerShot)];
    const Mismatches bursting = compareSprite(frame, {&sprite, nullptr, 150.0f, 120.0f, grown, faded});
    EXPECT_EQ(bursting.count, 0) << "of " << bursting.samples << ":" << bursting.firstFew;
    EXPECT_GT(compareSprite(frame, {&sprite, nullptr, 150.0f, 120.0f, 1.0f, faded}).count, 0) << "not grown";
    EXPECT_GT(compareSprite(frame, {&sprite, nullptr, 150.0f, 120.0f, grown, 1.0f}).count, 0) << "not faded";
}

// Orbs are drawn strictly inside 600 units of the camera, which lies beyond the window's edge: what
// shows is what the game hands to OpenGL, counted before clipping.
TEST_F(Scene, orbsAreCulledAtSixHundredUnitsFromTheCamera) {
    if (!game.canCountPrimitives()) GTEST_SKIP() << "this OpenGL cannot count submitted primitives";
    auto primitivesWithOrb = [&](bool present, float fromCamera) {
        stage();
        if (present) currentLevel.orbAt(0) = Orb(stageX + fromCamera, darkY + 100.0f);
        return game.framePrimitives();
    };
    const uint32_t without = primitivesWithOrb(false, 0);
    const uint32_t inView = primitivesWithOrb(true, 0);
    ASSERT_GT(inView, without);
    struct Case {
        float x;
        bool drawn;
    };
    const Case cases[] = {{599.9f, true}, {600, false}, {-599.9f, true}, {-600, false}, {900, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(primitivesWithOrb(true, c.x), c.drawn ? inView : without);
    }
}

TEST_F(Scene, aDormantVirusWakesStrictlyInside480UnitsAndIsDrawnEitherWay) {
    struct Case {
        float x;
        bool wakes;
    };
    const Case cases[] = {{480, false}, {-480, false}, {479.9f, true}, {-479.9f, true}};
    const bool counting = game.canCountPrimitives();
    stage();
    const uint32_t without = counting ? game.framePrimitives() : 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        stage();
        Virus& virus = currentLevel.virusAt(2);
        virus = Virus(VirusKind::Drifter, stageX + c.x, darkY, 0.0f);
        const float startX = virus.x;
        const float startVx = virus.vx;
        const uint32_t primitives = counting ? game.framePrimitives() : (game.frames(1), 0u);
        EXPECT_EQ(virus.isActive(), c.wakes);
        EXPECT_EQ(virus.isDormant(), !c.wakes);
        const float moved = c.wakes ? startVx * frameDelta : 0.0f;
        EXPECT_EQ(virus.x, startX + moved) << "only an awake virus takes part in the pass's world step";
        if (counting) {
            EXPECT_GT(primitives, without) << "drawn";
        }
    }
}

}  // namespace
