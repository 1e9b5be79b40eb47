// tunnel_test.cpp -- tunnel mesh rows, texture coordinates, culling and the quads drawn
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "support/gl_context.h"
#include "world/level.h"
#include "world/tunnel.h"

namespace {

Level meshLevel;  // big records stay off the stack

TEST(TunnelMesh, columnRowsLieOnAHalfEllipseBowingIntoTheScreen) {
    struct Row {
        float y, z;
    };
    // Walls at (0, -100) and (0, 300): half-length 200, depth 1.2.
    const Row rows[meshRows] = {{-100, -5},      {-87.94f, -5.41f}, {-53.21f, -5.77f}, {0, -6.04f},
                                {65.27f, -6.18f}, {134.73f, -6.18f}, {200, -6.04f},     {253.21f, -5.77f},
                                {287.94f, -5.41f}, {300, -5}};
    buildMeshColumn(meshLevel, 3, 0, -100, 0, 300);
    for (int r = 0; r < meshRows; r++) {
        SCOPED_TRACE(r);
        const MeshVertex& v = meshLevel.mesh[3 * meshRows + r];
        EXPECT_EQ(v.x, 0.0f);
        EXPECT_NEAR(v.y, rows[r].y, 0.005);
        EXPECT_NEAR(v.z, rows[r].z, 0.005);
    }
    // The wall points themselves are exact.
    EXPECT_EQ(meshLevel.mesh[30].y, -100.0f);
    EXPECT_EQ(meshLevel.mesh[30].z, -5.0f);
    EXPECT_EQ(meshLevel.mesh[39].y, 300.0f);
    EXPECT_EQ(meshLevel.mesh[39].z, -5.0f);
    // The deepest rows: -5 - cos(10 degrees) * 1.2.
    EXPECT_NEAR(meshLevel.mesh[34].z, -5.0f - std::cos(0.1745329f) * 1.2f, 1e-5);
}

TEST(TunnelMesh, depthGrowsWithTheGapBetweenTheWalls) {
    // A 600-unit gap (the first level's left end) bows 1.8 deep: rows 4 and 5 reach -6.77.
    buildMeshColumn(meshLevel, 0, -650, -200, -650, 400);
    EXPECT_NEAR(meshLevel.mesh[4].z, -6.77f, 0.005);
    EXPECT_NEAR(meshLevel.mesh[5].z, -6.77f, 0.005);
    EXPECT_EQ(meshLevel.mesh[4].z, meshLevel.mesh[5].z);
    for (int r = 0; r < meshRows; r++) EXPECT_EQ(meshLevel.mesh[r].x, -650.0f) << r;
}

TEST(TunnelMesh, slantedColumnSpreadsItsRowsAlongTheSegment) {
    // Walls not above each other: rows follow the segment in x too, ends exact.
    buildMeshColumn(meshLevel, 1, 0, 0, 100, 400);
    EXPECT_EQ(meshLevel.mesh[10].x, 0.0f);
    EXPECT_EQ(meshLevel.mesh[19].x, 100.0f);
    for (int r = 1; r < meshRows - 1; r++) {
        const MeshVertex& v = meshLevel.mesh[10 + r];
        EXPECT_NEAR(v.y, 4.0f * v.x, 0.01) << r;
    }
}

TEST(TunnelTexture, uWrapsEvery1024UnitsKeepingTheSignOfX) {
    struct Case {
        float x, u;
    };
    const Case cases[] = {
        {-650, -0.634765625f}, {-50, -0.048828125f}, {0, 0.0f},      {1000, 0.9765625f},
        {1050, 0.025390625f},  {2050, 0.001953125f}, {1023.9f, 1023.0f / 1024.0f},
        {-1024, 0.0f},         {-0.9f, 0.0f},        {25.75f, 25.0f / 1024.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(tunnelTextureU(c.x), c.u) << "x = " << c.x;
}

// A level of evenly spaced flat columns, camera at x.
constexpr int stripColumns = 200;
WallPoint stripLower[stripColumns];
WallPoint stripUpper[stripColumns];
Level stripLevel;

void buildStrip(float spacing) {
    for (int c = 0; c < stripColumns; c++) {
        stripLower[c] = {float(c) * spacing, -100};
        stripUpper[c] = {float(c) * spacing, 300};
    }
    stripLevel = Level(stripColumns, stripLower, stripUpper, 0, nullptr, 0);
}

TEST(TunnelCulling, quadsExactlyAtTheReachAreKept) {
    buildStrip(50);  // column i at x = 50 i
    // Column 20's left edge is x = 1000: 750 beyond a camera at 250, the last kept.
    stripLevel.cameraX = 250;
    EXPECT_TRUE(tunnelQuadVisible(stripLevel, 20, 0));
    EXPECT_FALSE(tunnelQuadVisible(stripLevel, 21, 0));
    stripLevel.cameraX = 249.99f;
    EXPECT_FALSE(tunnelQuadVisible(stripLevel, 20, 0));

    // Column 4's right edge is x = 250: 750 behind a camera at 1000, the first kept.
    stripLevel.cameraX = 1000;
    EXPECT_TRUE(tunnelQuadVisible(stripLevel, 4, 8));
    EXPECT_FALSE(tunnelQuadVisible(stripLevel, 3, 8));
    stripLevel.cameraX = 1000.01f;
    EXPECT_FALSE(tunnelQuadVisible(stripLevel, 4, 8));
}

// What drawTunnel sends to a real context, read back through GL feedback. The projection maps
// camera-relative x and y in [-reach, reach] and z in [-100, 100] onto the view, so nothing
// that the culling keeps is clipped.
constexpr float viewReach = 1000.0f;
constexpr float viewDepth = 100.0f;
constexpr int fedFloats = 11;  // per vertex in GL_3D_COLOR_TEXTURE: x y z, r g b a, s t r q

struct FedVertex {
    float x, y, z;  // camera-relative world position
    float r, g, b, a;
    float s, t;
};
constexpr int feedbackRoom = 200000;
GLfloat feedback[feedbackRoom];
constexpr int fedRoom = 20000;
FedVertex fedVertices[fedRoom];

class TunnelDrawing : public testing::Test {
protected:
    GLuint texture = 0;

    void SetUp() override {
        ASSERT_TRUE(openTestGlContext());
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        const uint8_t pixels[4 * 4] = {};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        glBindTexture(GL_TEXTURE_2D, 0);
        glEnable(GL_TEXTURE_2D);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-viewReach, viewReach, -viewReach, viewReach, -viewDepth, viewDepth);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor4f(0.2f, 0.3f, 0.4f, 0.5f);  // drawTunnel must set its own colour
    }
    void TearDown() override {
        if (texture == 0) return;  // no context was had
        glDeleteTextures(1, &texture);
        glDisable(GL_TEXTURE_2D);
    }

    // Draws the level in feedback mode; returns the triangles drawn (a quad is two) and fills
    // fedVertices with every vertex, in the order the polygons came.
    int drawAndRead(const Level& level, int& vertexCount) {
        glFeedbackBuffer(feedbackRoom, GL_3D_COLOR_TEXTURE, feedback);
        glRenderMode(GL_FEEDBACK);
        drawTunnel(level);
        int used = glRenderMode(GL_RENDER);
        EXPECT_GE(used, 0) << "feedback buffer overflowed";
        int triangles = 0;
        vertexCount = 0;
        for (int i = 0; i < used;) {
            EXPECT_EQ(feedback[i], float(GL_POLYGON_TOKEN));
            int corners = int(feedback[i + 1]);
            triangles += corners - 2;
            i += 2;
            for (int k = 0; k < corners; k++, i += fedFloats) {
                if (vertexCount == fedRoom) {
                    ADD_FAILURE() << "more vertices than the test keeps";
                    return triangles;
                }
                const GLfloat* f = &feedback[i];
                FedVertex& v = fedVertices[vertexCount++];
                v.x = f[0] / float(testViewWidth) * 2.0f * viewReach - viewReach;
                v.y = f[1] / float(testViewHeight) * 2.0f * viewReach - viewReach;
                v.z = -(f[2] * 2.0f - 1.0f) * viewDepth;
                v.r = f[3], v.g = f[4], v.b = f[5], v.a = f[6];
                v.s = f[7], v.t = f[8];
            }
        }
        return triangles;
    }
};

TEST_F(TunnelDrawing, everyQuadOfAFullLevelInReachIsDrawnOnce) {
    buildStrip(5);  // 200 columns over 995 units: everything lies within reach of x = 500
    stripLevel.cameraX = 500;
    stripLevel.wallTexture = texture;
    int vertices = 0;
    EXPECT_EQ(drawAndRead(stripLevel, vertices), 2 * 199 * 9);
    for (int i = 0; i < vertices; i++) {
        const FedVertex& v = fedVertices[i];
        ASSERT_TRUE(v.r == 1 && v.g == 1 && v.b == 1 && v.a == 1) << "vertex " << i << " is not opaque white";
    }
}

TEST_F(TunnelDrawing, quadsAtExactlyTheReachAreDrawnAndBeyondItSkipped) {
    buildStrip(50);  // column i at x = 50 i
    stripLevel.wallTexture = texture;
    struct Case {
        float cameraX;
        int quads;
    };
    const Case cases[] = {
        {250, 21 * 9},      // columns 0 to 20: column 20 starts exactly 750 ahead
        {249.99f, 20 * 9},
        {1000, 32 * 9},     // columns 4 to 35: column 4 ends exactly 750 behind
        {1000.01f, 31 * 9},
    };
    for (const Case& c : cases) {
        stripLevel.cameraX = c.cameraX;
        int vertices = 0;
        EXPECT_EQ(drawAndRead(stripLevel, vertices), 2 * c.quads) << "camera at " << c.cameraX;
    }
}

// Columns slant, so a quad's upper corners lie at other x than its lower ones: their u must
// still come from the lower row.
constexpr int slantColumns = 12;
WallPoint slantLower[slantColumns];
WallPoint slantUpper[slantColumns];
Level slantLevel;

TEST_F(TunnelDrawing, cornersAreTheMeshMovedByTheCameraWithTextureFromTheLowerRow) {
    for (int c = 0; c < slantColumns; c++) {
        slantLower[c] = {float(c) * 100.0f - 600.0f, -100.0f + float(c)};
        slantUpper[c] = {float(c) * 100.0f - 560.0f, 300.0f};
    }
    slantLevel = Level(slantColumns, slantLower, slantUpper, 0, nullptr, texture);
    slantLevel.cameraX = 40;
    slantLevel.cameraY = -30;
    int vertices = 0;
    ASSERT_EQ(drawAndRead(slantLevel, vertices), 2 * (slantColumns - 1) * 9);

    // Every vertex drawn is a corner of some quad, with that corner's texture coordinates.
    for (int n = 0; n < vertices; n++) {
        const FedVertex& v = fedVertices[n];
        bool matched = false;
        for (int i = 0; i < slantColumns - 1 && !matched; i++) {
            for (int j = 0; j < 9 && !matched; j++) {
                const MeshVertex& a = slantLevel.mesh[i * meshRows + j];
                const MeshVertex& b = slantLevel.mesh[(i + 1) * meshRows + j];
                struct Corner {
                    const MeshVertex& at;
                    float s, t;
                };
                const Corner corners[4] = {
                    {a, tunnelTextureU(a.x), float(j) / 9.0f},
                    {b, tunnelTextureU(b.x), float(j) / 9.0f},
                    {slantLevel.mesh[(i + 1) * meshRows + j + 1], tunnelTextureU(b.x), float(j + 1) / 9.0f},
                    {slantLevel.mesh[i * meshRows + j + 1], tunnelTextureU(a.x), float(j + 1) / 9.0f},
                };
                for (const Corner& corner : corners) {
                    bool placed = std::fabs(v.x - (corner.at.x - 40)) < 0.01f &&
                                  std::fabs(v.y - (corner.at.y + 30)) < 0.01f &&
                                  std::fabs(v.z - corner.at.z) < 0.001f;
                    bool mapped = std::fabs(v.s - corner.s) < 1e-6f && std::fabs(v.t - corner.t) < 1e-6f;
                    if (placed && mapped) matched = true;
                }
            }
        }
        ASSERT_TRUE(matched) << "vertex " << n << " at (" << v.x << ", " << v.y << ", " << v.z << ") uv ("
                             << v.s << ", " << v.t << ") is no quad corner";
    }
}

TEST_F(TunnelDrawing, leavesTheWallTextureBoundAndTheCurrentMatrixAsItWas) {
    buildStrip(50);
    stripLevel.cameraX = 400;
    stripLevel.cameraY = 25;
    stripLevel.wallTexture = texture;
    for (GLenum mode : {GL_MODELVIEW, GL_PROJECTION}) {
        SCOPED_TRACE(mode == GL_MODELVIEW ? "model-view" : "projection");
        GLenum matrix = mode == GL_MODELVIEW ? GL_MODELVIEW_MATRIX : GL_PROJECTION_MATRIX;
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(3, -4, 1);
        glRotatef(10, 0, 0, 1);
        glMatrixMode(mode);
        GLfloat before[16];
        glGetFloatv(matrix, before);
        glBindTexture(GL_TEXTURE_2D, 0);

        drawTunnel(stripLevel);

        GLfloat after[16];
        glGetFloatv(matrix, after);
        EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
        GLint current = 0;
        glGetIntegerv(GL_MATRIX_MODE, &current);
        EXPECT_EQ(GLenum(current), mode);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(GLuint(bound), texture);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

}  // namespace
