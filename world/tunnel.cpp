// tunnel.cpp -- builds the tunnel mesh once per level and draws the strip around the camera
#include "world/tunnel.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdint>

#include "assets/sprites.h"

constexpr float meshWallZ = spriteDepth;  // the wall points lie in the sprites' plane
constexpr float meshDepthFactor = 0.006f;  // how deep the surface bows per unit of half-height
constexpr float meshHalfTurn = 3.141592f;    // the rows span half a turn of the ellipse,
constexpr float meshAngleStart = 1.570796f;  // from -pi/2 at the lower wall to pi/2 at the upper
constexpr int meshBands = meshRows - 1;

constexpr float drawReach = 750.0f;  // quads farther than this from the camera's x are skipped
constexpr int textureRepeat = 1024;  // world units per repeat of the wall texture

static const MeshVertex& meshAt(const Level& level, int column, int row) {
    return level.mesh[column * meshRows + row];
}

void buildMeshColumn(Level& level, int column, float lx, float ly, float ux, float uy) {
    MeshVertex* rows = &level.mesh[column * meshRows];
    rows[0] = {lx, ly, meshWallZ};
    rows[meshRows - 1] = {ux, uy, meshWallZ};

    float mx = (lx + ux) / 2.0f;
    float my = (ly + uy) / 2.0f;
    float dx = ux - lx;
    float dy = uy - ly;
    float length = std::sqrt(dx * dx + dy * dy);
    float depth = (length / 2.0f) * meshDepthFactor;
    for (int k = 1; k < meshRows - 1; k++) {
        float w = float(k) * meshHalfTurn / float(meshBands) - meshAngleStart;
        float s = std::sin(w);
        float c = std::cos(w);
        rows[k] = {mx + s * dx / 2.0f, my + s * dy / 2.0f, meshWallZ - c * depth};
    }
}

void buildTunnelMesh(Level& level) {
    for (int c = 0; c < level.columnCount; c++)
        buildMeshColumn(level, c, level.lowerWall[c].x, level.lowerWall[c].y, level.upperWall[c].x,
                        level.upperWall[c].y);
}

// Taken per vertex from the remainder, not x / 1024, so u is continuous across 0 but falls
// back at every positive multiple of 1024 (the texture runs backwards across that one quad).
float tunnelTextureU(float x) {
    int32_t whole = int32_t(x);
    return float(whole % textureRepeat) / float(textureRepeat);
}

bool tunnelQuadVisible(const Level& level, int column, int band) {
    return !(meshAt(level, column, band).x - level.cameraX > drawReach ||
             meshAt(level, column + 1, band).x - level.cameraX < -drawReach);
}

// One batch under one translation gives the same image as a matrix push and a quad per cell.
void drawTunnel(const Level& level) {
    glBindTexture(GL_TEXTURE_2D, level.wallTexture);
    glPushMatrix();
    glTranslatef(-level.cameraX, -level.cameraY, 0.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    for (int i = 0; i < level.columnCount - 1; i++) {
        for (int j = 0; j < meshBands; j++) {
            if (!tunnelQuadVisible(level, i, j)) continue;
            const MeshVertex& a = meshAt(level, i, j);
            const MeshVertex& b = meshAt(level, i + 1, j);
            const MeshVertex& c = meshAt(level, i + 1, j + 1);
            const MeshVertex& d = meshAt(level, i, j + 1);
            float ua = tunnelTextureU(a.x);
            float ub = tunnelTextureU(b.x);
            float va = float(j) / float(meshBands);
            float vb = float(j + 1) / float(meshBands);
            glTexCoord2f(ua, va);
            glVertex3f(a.x, a.y, a.z);
            glTexCoord2f(ub, va);
            glVertex3f(b.x, b.y, b.z);
            glTexCoord2f(ub, vb);
            glVertex3f(c.x, c.y, c.z);
            glTexCoord2f(ua, vb);
            glVertex3f(d.x, d.y, d.z);
        }
    }
    glEnd();
    glPopMatrix();
}
