// sprites_test.cpp -- the sprite sheet's cells and the three sprite draws, on a real headless GL
#include "assets/sprites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <vector>

#include "assets/textures.h"
#include "game/virus.h"
#include "support/gl_context.h"

constexpr int hopper = int(VirusKind::Hopper);
constexpr float nearPlane = 0.0f;
constexpr float farPlane = 10.0f;
constexpr float spriteWindowDepth = 0.5f;  // z = -5 halfway between those planes
constexpr float tolerance = 1e-3f;

// One vertex as feedback mode reports it: window position, colour, texture coordinate.
struct FedVertex {
    float x, y, z;
    float r, g, b, a;
    float s, t;
};

// A corner the test expects: position in the caller's coordinates and its texture coordinate.
struct Corner {
    float x, y, s, t;
};

class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(openTestGlContext());
        // Window coordinates equal the caller's x and y, so feedback reports them unchanged.
        glViewport(-testViewWidth / 2, -testViewHeight / 2, testViewWidth, testViewHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-testViewWidth / 2, testViewWidth / 2, -testViewHeight / 2, testViewHeight / 2, nearPlane, farPlane);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glGenTextures(1, &sheet);
        glBindTexture(GL_TEXTURE_2D, sheet);
        textures.virusesTexture.textureName = sheet;
        buildSprites();
    }
    void TearDown() override {
        glDeleteTextures(1, &sheet);
        glViewport(0, 0, testViewWidth, testViewHeight);
    }

    // The vertices of the polygons that draw produced, in the order GL reports them.
    static std::vector<FedVertex> feedback(const std::function<void()>& draw) {
        constexpr int room = 256;
        constexpr int floatsPerVertex = 11;  // x y z, r g b a, s t r q
        GLfloat buffer[room];
        glFeedbackBuffer(room, GL_3D_COLOR_TEXTURE, buffer);
        glRenderMode(GL_FEEDBACK);
        draw();
        int used = glRenderMode(GL_RENDER);
        std::vector<FedVertex> vertices;
        for (int at = 0; at < used;) {
            if (GLenum(buffer[at]) != GL_POLYGON_TOKEN) {
                ADD_FAILURE() << "unexpected feedback token " << buffer[at];
                break;
            }
            int count = int(buffer[at + 1]);
            at += 2;
            for (int i = 0; i < count; i++, at += floatsPerVertex) {
                const GLfloat* v = buffer + at;
                vertices.push_back({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]});
            }
        }
        return vertices;
    }

    GLuint sheet = 0;
};

// Checks what one draw put through GL: the four corners with their texture coordinates, the
// first of them the first one drawn, every vertex at the sprites' depth with the given colour,
// counter-clockwise as seen by the viewer, and the matrix left as it was.
static void expectQuad(const std::vector<FedVertex>& vertices, const Corner (&corners)[4], float alpha) {
    ASSERT_FALSE(vertices.empty()) << "nothing was drawn";
    EXPECT_NEAR(vertices[0].x, corners[0].x, tolerance) << "the quad does not start at the bottom left";
    EXPECT_NEAR(vertices[0].y, corners[0].y, tolerance) << "the quad does not start at the bottom left";
    bool seen[4] = {};
    for (const FedVertex& v : vertices) {
        int match = -1;
        for (int c = 0; c < 4; c++)
            if (std::abs(v.x - corners[c].x) < tolerance && std::abs(v.y - corners[c].y) < tolerance) match = c;
        ASSERT_GE(match, 0) << "vertex at (" << v.x << ", " << v.y << ") is no corner";
        seen[match] = true;
        EXPECT_NEAR(v.s, corners[match].s, tolerance) << "corner " << match;
        EXPECT_NEAR(v.t, corners[match].t, tolerance) << "corner " << match;
        EXPECT_NEAR(v.z, spriteWindowDepth, tolerance);
        EXPECT_FLOAT_EQ(v.r, 1.0f);
        EXPECT_FLOAT_EQ(v.g, 1.0f);
        EXPECT_FLOAT_EQ(v.b, 1.0f);
        EXPECT_FLOAT_EQ(v.a, alpha);
    }
    for (int c = 0; c < 4; c++) EXPECT_TRUE(seen[c]) << "corner " << c << " missing";
    for (size_t at = 0; at + 2 < vertices.size(); at += 3) {
        const FedVertex &p = vertices[at], &q = vertices[at + 1], &r = vertices[at + 2];
        EXPECT_GT((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x), 0.0f) << "clockwise triangle";
    }
    GLfloat matrix[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
    for (int i = 0; i < 16; i++) EXPECT_FLOAT_EQ(matrix[i], i % 5 == 0 ? 1.0f : 0.0f) << "matrix not restored";
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[3], alpha) << "the colour does not stay current";
}

TEST_F(SpriteTest, plainDrawCentresTheSpriteOnItsCell) {
    std::vector<FedVertex> drawn = feedback([] { drawSprite(playerSprite, 0.0f, 0.0f); });
    expectQuad(drawn, {{-37.5f, -37.5f, 0.0f, 0.0f}, {37.5f, -37.5f, 0.25f, 0.0f}, {37.5f, 37.5f, 0.25f, 0.125f},
                       {-37.5f, 37.5f, 0.0f, 0.125f}},
               1.0f);

    drawn = feedback([] { drawSprite(orbFrames[2], 100.0f, -50.0f); });
    expectQuad(drawn, {{82.5f, -67.5f, 0.75f, 0.125f}, {117.5f, -67.5f, 1.0f, 0.125f}, {117.5f, -32.5f, 1.0f, 0.25f},
                       {82.5f, -32.5f, 0.75f, 0.25f}},
               1.0f);
}

TEST_F(SpriteTest, rotatedDrawTurnsCounterClockwiseAboutTheSpriteCentre) {
    // 90 degrees lays the Hopper's width (85) along y and its height (125) along x.
    std::vector<FedVertex> drawn = feedback([] { drawSpriteRotated(virusSprites[hopper], 10.0f, 20.0f, 90.0f); });
    expectQuad(drawn, {{72.5f, -22.5f, 0.0f, 0.375f}, {72.5f, 62.5f, 0.25f, 0.375f}, {-52.5f, 62.5f, 0.25f, 0.5f},
                       {-52.5f, -22.5f, 0.0f, 0.5f}},
               1.0f);
}

TEST_F(SpriteTest, scaledDrawShrinksBothExtentsAndFades) {
    // a = 0.5 x 85 / 2 = 21.25, b = 0.5 x 125 / 2 = 31.25.
    std::vector<FedVertex> drawn =
        feedback([] { drawSpriteScaled(virusSprites[hopper], 0.0f, 0.0f, 0.0f, 0.5f, 0.25f); });
    expectQuad(drawn, {{-21.25f, -31.25f, 0.0f, 0.375f}, {21.25f, -31.25f, 0.25f, 0.375f},
                       {21.25f, 31.25f, 0.25f, 0.5f}, {-21.25f, 31.25f, 0.0f, 0.5f}},
               0.25f);

    // Turned half a round about (-100, 50) at twice the size: the bottom left lands top right.
    drawn = feedback([] { drawSpriteScaled(projectileSprites[2], -100.0f, 50.0f, 180.0f, 2.0f, 0.5f); });
    expectQuad(drawn, {{-5.0f, 145.0f, 0.5f, 0.25f}, {-195.0f, 145.0f, 0.75f, 0.25f}, {-195.0f, -45.0f, 0.75f, 0.375f},
                       {-5.0f, -45.0f, 0.5f, 0.375f}},
               0.5f);
}

TEST_F(SpriteTest, frameBindsTheSheetOnceUntilTheNextReset) {
    GLuint other = 0;
    glGenTextures(1, &other);
    auto bound = [] {
        GLint name = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
        return GLuint(name);
    };

    glBindTexture(GL_TEXTURE_2D, other);
    resetBoundTexture();
    EXPECT_EQ(boundTexture, noBoundTexture);
    drawSprite(playerSprite, 0.0f, 0.0f);
    EXPECT_EQ(bound(), sheet) << "the first draw of a frame must bind the sheet";
    EXPECT_EQ(boundTexture, sheet);

    // A later draw of the frame finds the sheet recorded and binds nothing, so a texture bound
    // behind the cache's back stays bound.
    glBindTexture(GL_TEXTURE_2D, other);
    drawSpriteRotated(orbSprite, 0.0f, 0.0f, 45.0f);
    drawSpriteScaled(virusSprites[0], 0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(bound(), other) << "the sheet was bound again within the frame";

    resetBoundTexture();
    drawSpriteScaled(virusFrames[1][2], 0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(bound(), sheet) << "the first draw after a reset must bind the sheet again";
    glDeleteTextures(1, &other);
}

struct SheetRow {
    const char* name;
    const Sprite* body;    // column 0
    const Sprite* frames;  // columns 1 to 3
    int row;
    float height, width;
};

TEST_F(SpriteTest, everySpriteCoversItsOwnCellOfTheSheetInWhite) {
    const SheetRow rows[] = {
        {"player", &playerSprite, playerFrames, 0, 75, 75},
        {"orb", &orbSprite, orbFrames, 1, 35, 35},
        {"Hopper", &virusSprites[hopper], virusFrames[hopper], 3, 125, 85},
        {"Barrier", &virusSprites[int(VirusKind::Barrier)], virusFrames[int(VirusKind::Barrier)], 4, 115, 85},
        {"Spinner", &virusSprites[int(VirusKind::Spinner)], virusFrames[int(VirusKind::Spinner)], 5, 105, 85},
        {"Stalker", &virusSprites[int(VirusKind::Stalker)], virusFrames[int(VirusKind::Stalker)], 6, 95, 85},
        {"Drifter", &virusSprites[int(VirusKind::Drifter)], virusFrames[int(VirusKind::Drifter)], 7, 85, 85},
    };
    auto expectCell = [&](const Sprite& sprite, int row, int column, float height, float width) {
        EXPECT_EQ(sprite.textureName, sheet);
        EXPECT_EQ(sprite.height, height);
        EXPECT_EQ(sprite.width, width);
        EXPECT_EQ(sprite.s0, column / 4.0f);
        EXPECT_EQ(sprite.s1, (column + 1) / 4.0f);
        EXPECT_EQ(sprite.t0, row / 8.0f);
        EXPECT_EQ(sprite.t1, (row + 1) / 8.0f);
        EXPECT_EQ(sprite.red, 1.0f);
        EXPECT_EQ(sprite.green, 1.0f);
        EXPECT_EQ(sprite.blue, 1.0f);
    };
    for (const SheetRow& r : rows) {
        SCOPED_TRACE(r.name);
        expectCell(*r.body, r.row, 0, r.height, r.width);
        for (int frame = 0; frame < spriteFrames; frame++) {
            SCOPED_TRACE(frame);
            expectCell(r.frames[frame], r.row, frame + 1, r.height, r.width);
        }
    }
    const float shotSizes[projectileSpriteKinds] = {65, 55, 95, 65};
    for (int kind = 0; kind < projectileSpriteKinds; kind++) {
        SCOPED_TRACE(kind);
        expectCell(projectileSprites[kind], 2, kind, shotSizes[kind], shotSizes[kind]);
    }
}

// Until buildSprites has run every sprite is a default one: size 0, so each of the three draws
// leaves no pixel behind, even where a built sprite drawn the same way shows.
TEST_F(SpriteTest, aSpriteDrawnBeforeBuildSpritesHasRunLeavesNoPixel) {
    const Sprite unbuilt;
    EXPECT_EQ(unbuilt.width, 0.0f);
    EXPECT_EQ(unbuilt.height, 0.0f);
    EXPECT_EQ(unbuilt.textureName, 0u);

    // A grey background, so that even a black quad would show.
    constexpr GLfloat grey = 0.5f;
    constexpr float atX = 100.0f;  // inside the part of the drawable that window coordinates reach
    constexpr float atY = 100.0f;
    constexpr float large = 10.0f;
    auto changedPixels = [&](const std::function<void()>& draw) {
        glClearColor(grey, grey, grey, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        const std::vector<uint8_t> before = readTestPixels();
        draw();
        const std::vector<uint8_t> after = readTestPixels();
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        constexpr size_t rgba = 4;
        int changed = 0;
        for (size_t i = 0; i < after.size(); i += rgba)
            changed += !std::equal(&after[i], &after[i] + rgba, &before[i]);
        return changed;
    };
    EXPECT_GT(changedPixels([] { drawSprite(playerSprite, atX, atY); }), 0) << "a built sprite shows here";
    EXPECT_EQ(changedPixels([&] { drawSprite(unbuilt, atX, atY); }), 0);
    EXPECT_EQ(changedPixels([&] { drawSpriteRotated(unbuilt, atX, atY, 45.0f); }), 0);
    EXPECT_EQ(changedPixels([&] { drawSpriteScaled(unbuilt, atX, atY, 30.0f, large, 1.0f); }), 0);
}

// What a sprite drawn under a matrix of its own left behind, the way the scene once drew each one:
// the reference the queue's pixels are held to.
static void drawUnderOwnMatrix(const Sprite& sprite, float x, float y, float angle, float scale, float alpha) {
    const float a = scale * sprite.width / 2, b = scale * sprite.height / 2;
    glBindTexture(GL_TEXTURE_2D, sprite.textureName);
    glPushMatrix();
    glColor4f(sprite.red, sprite.green, sprite.blue, alpha);
    glTranslatef(x, y, 0.0f);
    glRotatef(angle, 0.0f, 0.0f, 1.0f);
    glBegin(GL_QUADS);
    glTexCoord2f(sprite.s0, sprite.t0);
    glVertex3f(-a, -b, spriteDepth);
    glTexCoord2f(sprite.s1, sprite.t0);
    glVertex3f(a, -b, spriteDepth);
    glTexCoord2f(sprite.s1, sprite.t1);
    glVertex3f(a, b, spriteDepth);
    glTexCoord2f(sprite.s0, sprite.t1);
    glVertex3f(-a, b, spriteDepth);
    glEnd();
    glPopMatrix();
}

// The corners are placed on the CPU and many quads go to OpenGL together; the picture must be
// the one a matrix for each sprite gave, to the bit, whatever the turn, the size and the fading,
// with sprites of another texture among them and more than the queue holds at once.
TEST_F(SpriteTest, queuedSpritesLeaveThePixelsOfAMatrixForEachSprite) {
    constexpr int side = 256;  // a sheet of noise, so that every texel the filter rounds shows
    constexpr int sprites = spriteQueueRoom + 44;
    constexpr int otherTextureEvery = 7;
    std::vector<uint8_t> noise(size_t(side) * side * 4);
    uint32_t seed = 12345;
    for (uint8_t& byte : noise) {
        seed = seed * 1664525u + 1013904223u;
        byte = uint8_t(seed >> 24);
    }
    GLuint other = 0;
    glGenTextures(1, &other);
    for (GLuint name : {sheet, other}) {
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, noise.data());
        std::reverse(noise.begin(), noise.end());
    }
    struct Placed {
        Sprite sprite;
        float x, y, angle, scale, alpha;
    };
    std::vector<Placed> placed;
    auto uniform = [&](float low, float high) {
        seed = seed * 1664525u + 1013904223u;
        return low + (high - low) * float(seed >> 8) / float(1 << 24);
    };
    const Sprite* kinds[] = {&playerSprite, &orbFrames[1], &virusSprites[hopper], &virusFrames[2][0], &projectileSprites[3]};
    for (int i = 0; i < sprites; i++) {
        Sprite sprite = *kinds[size_t(i) % std::size(kinds)];
        if (i % otherTextureEvery == 0) sprite.textureName = other;
        if (i % 3 == 0) sprite.green = 0.25f;  // a tinted one now and then, as the hit flash is
        const bool turned = i % 4 != 0, scaled = i % 2 == 0;
        placed.push_back({sprite, uniform(-500, 500), uniform(-380, 380), turned ? uniform(-720, 720) : 0.0f,
                          scaled ? uniform(0.3f, 1.7f) : 1.0f, scaled ? uniform(0.05f, 1.0f) : 1.0f});
    }

    // The game's view of the world and its blending.
    glViewport(0, 0, testViewWidth, testViewHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-320, 320, -240, 240, 3, 500);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);

    glClear(GL_COLOR_BUFFER_BIT);
    for (const Placed& p : placed) drawUnderOwnMatrix(p.sprite, p.x, p.y, p.angle, p.scale, p.alpha);
    const std::vector<uint8_t> wanted = readTestPixels();

    glClear(GL_COLOR_BUFFER_BIT);
    resetBoundTexture();
    for (const Placed& p : placed) {
        if (p.scale != 1.0f) queueSpriteScaled(p.sprite, p.x, p.y, p.angle, p.scale, p.alpha);
        else if (p.angle != 0.0f) queueSpriteRotated(p.sprite, p.x, p.y, p.angle);
        else queueSprite(p.sprite, p.x, p.y);
    }
    drawQueuedSprites();
    const std::vector<uint8_t> got = readTestPixels();

    int apart = 0, covered = 0;
    for (size_t i = 0; i < got.size(); i += 4) {
        apart += !std::equal(&got[i], &got[i] + 3, &wanted[i]);
        covered += wanted[i] != 0 || wanted[i + 1] != 0 || wanted[i + 2] != 0;
    }
    EXPECT_GT(covered, testViewWidth * testViewHeight / 2) << "the sprites should cover most of the view";
    EXPECT_EQ(apart, 0) << "pixels apart from the matrix stack's picture";
    GLfloat matrix[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
    for (int i = 0; i < 16; i++) EXPECT_FLOAT_EQ(matrix[i], i % 5 == 0 ? 1.0f : 0.0f) << "model-view not restored";
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDeleteTextures(1, &other);
}
