// scene_test.cpp -- the pictures the real loop leaves in the back buffer, against the Data/ pictures
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "assets/sprites.h"
#include "flow/states.h"
#include "game/animation.h"
#include "game/orb.h"
#include "game/player.h"
#include "game/projectile.h"
#include "game/virus.h"
#include "platform/timer.h"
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
// point, scaled and faded, the body perhaps turned. Compares every few pixels inside either quad,
// over black, leaving out those near an edge.
struct SpriteAt {
    const Sprite* body;
    const Sprite* overlay;  // none for a shot
    float x, y;  // camera-relative centre
    float scale = 1.0f;
    float alpha = 1.0f;
    float bodyAngle = 0.0f;  // degrees, counter-clockwise; the overlay is drawn unturned
};

constexpr float degreesToRadians = 3.14159265f / 180.0f;

// Where a point, offset (dx, dy) pixels from a quad's centre, falls on the quad turned by angle:
// 0 to 1 across and up, and whether it lies clearly inside, clearly outside or on an edge.
struct QuadPlace {
    float across, up;
    bool inside, outside;
};

QuadPlace placeOnQuad(float dx, float dy, float halfWidth, float halfHeight, float degrees) {
    const float turn = degrees * degreesToRadians;
    const float u = std::cos(turn) * dx + std::sin(turn) * dy;
    const float v = -std::sin(turn) * dx + std::cos(turn) * dy;
    const float marginAcross = halfWidth - std::fabs(u);
    const float marginUp = halfHeight - std::fabs(v);
    return {u / (2 * halfWidth) + 0.5f, v / (2 * halfHeight) + 0.5f,
            marginAcross > edgePixels && marginUp > edgePixels, marginAcross < -edgePixels || marginUp < -edgePixels};
}

Mismatches compareSprite(const Frame& frame, const SpriteAt& sprite) {
    constexpr int step = 3;
    const Picture& sheet = picture("Data/viruses.tga");
    const float pixelsPerUnit = float(frame.width) / worldAcross;
    const float centreX = float(frame.width) / 2 + sprite.x * pixelsPerUnit;
    const float centreY = float(frame.height) / 2 + sprite.y * float(frame.height) / worldUp;
    const float halfWidth = sprite.body->width / 2 * sprite.scale * pixelsPerUnit;
    const float halfHeight = sprite.body->height / 2 * sprite.scale * pixelsPerUnit;
    const float reach = std::hypot(halfWidth, halfHeight);
    auto texel = [&](const Sprite& s, const QuadPlace& at) {
        return sheet.sample(s.s0 + at.across * (s.s1 - s.s0), s.t0 + at.up * (s.t1 - s.t0));
    };
    Mismatches result;
    for (int y = int(centreY - reach); y < int(centreY + reach); y += step)
        for (int x = int(centreX - reach); x < int(centreX + reach); x += step) {
            if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) continue;
            const float dx = float(x) + 0.5f - centreX;
            const float dy = float(y) + 0.5f - centreY;
            const QuadPlace body = placeOnQuad(dx, dy, halfWidth, halfHeight, sprite.bodyAngle);
            const QuadPlace overlay = placeOnQuad(dx, dy, halfWidth, halfHeight, 0.0f);
            const bool withOverlay = sprite.overlay != nullptr;
            if (!body.inside && !body.outside) continue;
            if (withOverlay && !overlay.inside && !overlay.outside) continue;
            if (body.outside && !(withOverlay && overlay.inside)) continue;
            Colour wanted = black;
            if (body.inside) wanted = blendOver(texel(*sprite.body, body), sprite.alpha, wanted);
            if (withOverlay && overlay.inside) wanted = blendOver(texel(*sprite.overlay, overlay), sprite.alpha, wanted);
            result.samples++;
            const Colour got = frame.at(x, y);
            if (colourDistance(got, wanted) > colourSlack) result.add(x, y, got, wanted);
        }
    return result;
}

// One vertex of a polygon the frame handed to OpenGL, as feedback mode reports it: window
// position and texture coordinate.
struct FedVertex {
    float x, y, s, t;
};

// The vertices of every polygon one pass draws, in OpenGL's feedback mode; nothing reaches the
// back buffer in that pass.
std::vector<FedVertex> feedbackPass(GameDriver& game) {
    constexpr int room = 1 << 16;
    constexpr int floatsPerVertex = 11;  // x y z, r g b a, s t r q
    static GLfloat buffer[room];
    game.settle();
    glFeedbackBuffer(room, GL_3D_COLOR_TEXTURE, buffer);
    glRenderMode(GL_FEEDBACK);
    game.frames(1);
    const int used = glRenderMode(GL_RENDER);
    EXPECT_GE(used, 0) << "the feedback buffer overflowed";
    std::vector<FedVertex> vertices;
    for (int at = 0; at < used;) {
        if (GLenum(buffer[at]) != GL_POLYGON_TOKEN) {
            ADD_FAILURE() << "unexpected feedback token " << buffer[at];
            break;
        }
        const int count = int(buffer[at + 1]);
        at += 2;
        for (int i = 0; i < count; i++, at += floatsPerVertex) {
            const GLfloat* v = buffer + at;
            vertices.push_back({v[0], v[1], v[7], v[8]});
        }
    }
    return vertices;
}

// Whether a corner of a sprite, at (dx, dy) world units from its camera-relative centre (x, y)
// before turning by the angle, was drawn with the sprite's texture coordinate (s, t) in the
// first window.
bool drewCorner(const std::vector<FedVertex>& vertices, float x, float y, float dx, float dy, float degrees, float s,
                float t) {
    constexpr float pixelSlack = 0.05f;
    constexpr float textureSlack = 1e-4f;
    const float turn = degrees * degreesToRadians;
    const float pixelsPerUnit = float(windowWidth) / worldAcross;
    const float wx = float(windowWidth) / 2 + (x + std::cos(turn) * dx - std::sin(turn) * dy) * pixelsPerUnit;
    const float wy = float(windowHeight) / 2 + (y + std::sin(turn) * dx + std::cos(turn) * dy) * pixelsPerUnit;
    for (const FedVertex& v : vertices)
        if (std::fabs(v.x - wx) < pixelSlack && std::fabs(v.y - wy) < pixelSlack && std::fabs(v.s - s) < textureSlack &&
            std::fabs(v.t - t) < textureSlack)
            return true;
    return false;
}

// Whether all four corners of the sprite were drawn around (x, y), turned by the angle.
bool drewSprite(const std::vector<FedVertex>& vertices, const Sprite& sprite, float x, float y, float degrees) {
    const float a = sprite.width / 2;
    const float b = sprite.height / 2;
    auto corner = [&](float dx, float dy, float s, float t) {
        return drewCorner(vertices, x, y, dx, dy, degrees, s, t);
    };
    return corner(-a, -b, sprite.s0, sprite.t0) && corner(a, -b, sprite.s1, sprite.t0) &&
           corner(a, b, sprite.s1, sprite.t1) && corner(-a, b, sprite.s0, sprite.t1);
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
        holdCraft();
        player.health = 1.0f;
        player.spin = player.tilt = 0.0f;
        animFrame = 0;
        animTimer = animStart;
    }

    // The camera and the craft back where stage() put them, the craft at rest: a frame's world
    // step drops it onto the floor far above. Its spin is left as it is.
    static void holdCraft() {
        currentLevel.cameraX = stageX;
        currentLevel.cameraY = darkY;
        player.x = stageX + craftX;
        player.y = darkY + craftY;
        player.vx = player.vy = 0.0f;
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

// The scene turns the craft's and the orbs' bodies by frameDelta x tilt degrees a frame, clockwise
// for a craft moving right; their overlays stay upright.
TEST_F(Scene, theCraftAndTheOrbsTurnClockwiseByFrameDeltaTimesTiltEveryFrame) {
    const float frameSeconds = 0.02f;
    ASSERT_TRUE(game.start(frameSeconds));
    const float tilt = 100.0f;
    const float tiltSpeed = 200.0f;  // what the world step turns into that tilt
    const float perFrame = 2.0f;     // degrees: 0.02 s x 100
    const float angleSlack = 1e-3f;
    stage();
    player.tilt = tilt;
    const float orbX = 150.0f;
    const float orbY = 100.0f;
    currentLevel.orbAt(0) = Orb(stageX + orbX, darkY + orbY);

    const int frames = 15;
    for (int frame = 1; frame <= frames; frame++) {
        SCOPED_TRACE(frame);
        holdCraft();
        player.vx = tiltSpeed;
        const float spin = player.spin;
        game.frames(1);
        ASSERT_NEAR(frameDelta, frameSeconds, 1e-5f);
        EXPECT_NEAR(player.spin, spin - perFrame, angleSlack);
        EXPECT_FLOAT_EQ(player.tilt, tilt) << "the world step keeps the tilt of the speed";
    }
    EXPECT_NEAR(player.spin, -perFrame * frames, angleSlack * frames);

    // What the next frame draws: both bodies at the new spin, their overlays unturned.
    holdCraft();
    player.vx = tiltSpeed;
    const std::vector<FedVertex> drawn = feedbackPass(game);
    const float angle = player.spin;
    ASSERT_NEAR(angle, -perFrame * (frames + 1), angleSlack * (frames + 1));
    EXPECT_TRUE(drewSprite(drawn, playerSprite, craftX, craftY, angle)) << "the craft's body at the spin";
    EXPECT_FALSE(drewSprite(drawn, playerSprite, craftX, craftY, -angle)) << "turned the other way";
    EXPECT_TRUE(drewSprite(drawn, playerFrames[0], craftX, craftY, 0.0f)) << "the craft's overlay upright";
    EXPECT_TRUE(drewSprite(drawn, orbSprite, orbX, orbY, angle)) << "the orb's body at the spin";
    EXPECT_FALSE(drewSprite(drawn, orbSprite, orbX, orbY, -angle)) << "turned the other way";
    EXPECT_TRUE(drewSprite(drawn, orbFrames[0], orbX, orbY, 0.0f)) << "the orb's overlay upright";

    // And the picture shows the craft so: the turned body under the upright overlay.
    holdCraft();
    const Frame frame = frameAfterOnePass();
    const Mismatches craft = compareSprite(frame, {&playerSprite, &playerFrames[0], craftX, craftY, 1, 1, player.spin});
    EXPECT_EQ(craft.count, 0) << "of " << craft.samples << ":" << craft.firstFew;
    EXPECT_GT(compareSprite(frame, {&playerSprite, &playerFrames[0], craftX, craftY, 1, 1, -player.spin}).count,
              craft.samples / 10)
        << "turned the other way";
}

// With animFrame 4 the craft shows overlay frame 1 and orbs 0, 1 and 2 frames 1, 2 and 0.
TEST_F(Scene, overlayFramesStepWithTheAnimationFromEachThingsIndex) {
    stage();
    const int steps = 4;
    animFrame = steps;
    EXPECT_EQ(overlayFrame(0), 1);
    EXPECT_EQ(overlayFrame(1), 2);
    EXPECT_EQ(overlayFrame(2), 0);

    struct Shown {
        const char* what;
        const Sprite* body;
        const Sprite* frames;
        float x, y;
        int frame;
    };
    const Shown shown[] = {
        {"the craft", &playerSprite, playerFrames, craftX, craftY, 1},
        {"orb 0", &orbSprite, orbFrames, -300.0f, 150.0f, 1},
        {"orb 1", &orbSprite, orbFrames, 0.0f, 150.0f, 2},
        {"orb 2", &orbSprite, orbFrames, 300.0f, 150.0f, 0},
    };
    for (int i = 0; i < overlayFrames; i++)
        currentLevel.orbAt(i) = Orb(stageX + shown[i + 1].x, darkY + shown[i + 1].y);
    const Frame frame = frameAfterOnePass();
    for (const Shown& thing : shown) {
        SCOPED_TRACE(thing.what);
        for (int f = 0; f < overlayFrames; f++) {
            SCOPED_TRACE(testing::Message() << "overlay frame " << f);
            const Mismatches seen = compareSprite(frame, {thing.body, &thing.frames[f], thing.x, thing.y});
            if (f == thing.frame) {
                EXPECT_EQ(seen.count, 0) << "of " << seen.samples << ":" << seen.firstFew;
            } else {
                EXPECT_GT(seen.count, 0) << "shows a frame it should not";
            }
        }
    }
}

// The tunnel's mesh as the scene's view lays it on the window: two triangles to a quad, each way
// a quad may be split, with depth and texture coordinates at their corners.
class TunnelOnScreen {
public:
    TunnelOnScreen(const Level& level, int windowWidth, int windowHeight) {
        constexpr float frustumHalfWidth = 320.0f;
        constexpr float nearPlane = 3.0f;
        constexpr float beyondView = 800.0f;  // no quad farther from the camera's x reaches the window
        constexpr int bands = meshRows - 1;
        const float pixelsPerUnitAtNear = float(windowWidth) / 2 / frustumHalfWidth * nearPlane;
        auto project = [&](int column, int row, float s, float t) {
            const MeshVertex& m = level.mesh[column * meshRows + row];
            const float w = -m.z;
            return Corner{float(windowWidth) / 2 + (m.x - level.cameraX) * pixelsPerUnitAtNear / w,
                          float(windowHeight) / 2 + (m.y - level.cameraY) * pixelsPerUnitAtNear / w, w, s, t};
        };
        for (int i = 0; i + 1 < level.columnCount; i++) {
            const float left = level.mesh[i * meshRows].x;
            const float right = level.mesh[(i + 1) * meshRows].x;
            if (left - level.cameraX > beyondView || right - level.cameraX < -beyondView) continue;
            for (int j = 0; j < bands; j++) {
                const float va = float(j) / float(bands);
                const float vb = float(j + 1) / float(bands);
                const Corner p0 = project(i, j, textureU(left), va);
                const Corner p1 = project(i + 1, j, textureU(right), va);
                const Corner p2 = project(i + 1, j + 1, textureU(right), vb);
                const Corner p3 = project(i, j + 1, textureU(left), vb);
                triangles_.push_back({p0, p1, p2});
                triangles_.push_back({p0, p2, p3});
                triangles_.push_back({p0, p1, p3});
                triangles_.push_back({p1, p2, p3});
            }
        }
    }

    // At a pixel's centre: whether the surface covers it, or it lies too near the surface's edge
    // to say; where covered, the texture coordinates of up to two triangles found there.
    struct Cover {
        bool covered = false;
        bool nearEdge = false;
        int found = 0;
        float s[2] = {}, t[2] = {};
    };

    Cover at(float px, float py) const {
        Cover result;
        for (const Triangle& triangle : triangles_) {
            const Corner* k[3] = {&triangle.a, &triangle.b, &triangle.c};
            const float area = (k[1]->x - k[0]->x) * (k[2]->y - k[0]->y) - (k[1]->y - k[0]->y) * (k[2]->x - k[0]->x);
            if (std::fabs(area) < degenerateArea) continue;
            float weights[3];
            float nearest = std::numeric_limits<float>::max();  // pixels to the nearest edge, negative outside
            for (int e = 0; e < 3; e++) {
                const Corner& p = *k[(e + 1) % 3];
                const Corner& q = *k[(e + 2) % 3];
                const float cross = (q.x - p.x) * (py - p.y) - (q.y - p.y) * (px - p.x);
                weights[e] = cross / area;
                const float inward = area > 0 ? cross : -cross;
                nearest = std::min(nearest, inward / std::hypot(q.x - p.x, q.y - p.y));
            }
            if (nearest < -edgePixels) continue;
            if (nearest < edgePixels) {
                result.nearEdge = true;
                continue;
            }
            // Texture coordinates interpolated with perspective, as OpenGL does.
            float share = 0, s = 0, t = 0;
            for (int e = 0; e < 3; e++) {
                share += weights[e] / k[e]->w;
                s += weights[e] * k[e]->s / k[e]->w;
                t += weights[e] * k[e]->t / k[e]->w;
            }
            result.covered = true;
            if (result.found < 2) {
                result.s[result.found] = s / share;
                result.t[result.found] = t / share;
                result.found++;
            }
        }
        return result;
    }

private:
    static constexpr float degenerateArea = 1e-3f;
    struct Corner {
        float x, y, w, s, t;  // window position, depth and texture coordinate
    };
    struct Triangle {
        Corner a, b, c;
    };
    // Along x the texture repeats every 1024 units, from the remainder that keeps the sign of x.
    static float textureU(float x) {
        constexpr int repeat = 1024;
        return float(int(x) % repeat) / float(repeat);
    }
    std::vector<Triangle> triangles_;
};

// The tunnel in a game frame: with the camera at the tunnel's left end, the surface between the
// walls shows the wall texture as the bowed mesh lays it out, and where no wall is, the picture
// stays black.
TEST_F(Scene, theTunnelShowsTheWallTextureBetweenTheWallsAndBlackBeyondThem) {
    stage();
    const float cameraX = -300.0f;  // the left end, x = -650, in view
    const float cameraY = 100.0f;   // half-way up the first column
    currentLevel.cameraX = cameraX;
    currentLevel.cameraY = cameraY;
    player.x = cameraX + craftX;  // the craft in the dead zone: the camera stays
    player.y = cameraY + craftY;
    const Frame frame = frameAfterOnePass();
    ASSERT_EQ(currentLevel.cameraX, cameraX);
    ASSERT_EQ(currentLevel.cameraY, cameraY);
    const TunnelOnScreen tunnel(currentLevel, frame.width, frame.height);
    const Picture& wall = picture("Data/background.tga");

    // Every few pixels, away from the HUD at the bottom and the craft.
    constexpr int step = 7;
    const float hudTop = 2 * 16.0f * float(frame.height) / frameHeight + edgePixels;
    const float pixelsPerUnit = float(frame.width) / worldAcross;
    const float craftReach = playerSprite.width * pixelsPerUnit;  // beyond its half diagonal
    const float craftCentreX = float(frame.width) / 2 + craftX * pixelsPerUnit;
    const float craftCentreY = float(frame.height) / 2 + craftY * pixelsPerUnit;
    Mismatches surface, outside;
    for (int y = step / 2; y < frame.height; y += step)
        for (int x = step / 2; x < frame.width; x += step) {
            const float px = float(x) + 0.5f;
            const float py = float(y) + 0.5f;
            if (py < hudTop) continue;
            if (std::fabs(px - craftCentreX) < craftReach && std::fabs(py - craftCentreY) < craftReach) continue;
            const TunnelOnScreen::Cover cover = tunnel.at(px, py);
            const Colour got = frame.at(x, y);
            if (cover.covered) {
                surface.samples++;
                Colour wanted = black;
                bool matches = false;
                for (int k = 0; k < cover.found; k++) {
                    wanted = blendOver(wall.sample(cover.s[k], cover.t[k]), 1.0f, black);
                    matches = matches || colourDistance(got, wanted) <= colourSlack;
                }
                if (!matches) surface.add(x, y, got, wanted);
            } else if (!cover.nearEdge) {
                outside.samples++;
                if (colourDistance(got, black) > barSlack) outside.add(x, y, got, black);
            }
        }
    EXPECT_GT(surface.samples, 3000);
    EXPECT_EQ(surface.count, 0) << "of " << surface.samples << ":" << surface.firstFew;
    EXPECT_GT(outside.samples, 3000) << "left of the left end, above the ceiling and below the floor";
    EXPECT_EQ(outside.count, 0) << "of " << outside.samples << ":" << outside.firstFew;
}

}  // namespace
