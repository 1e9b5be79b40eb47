// tunnel_test.cpp -- tunnel mesh rows, texture coordinates, culling and the quads drawn
#include <gtest/gtest.h>

#include <cmath>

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

}  // namespace
