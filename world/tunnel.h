// tunnel.h -- the tunnel surface: a bowed mesh between the walls, drawn camera-relative
#pragma once

#include "world/level.h"

// Writes the ten vertices of one column: row 0 on the lower wall point, row 9 on the upper,
// the rows between on a half-ellipse that sinks into the screen.
void buildMeshColumn(Level& level, int column, float lx, float ly, float ux, float uy);

// Fills the mesh of every wall column of the level.
void buildTunnelMesh(Level& level);

// Horizontal texture coordinate of a mesh vertex at world x.
float tunnelTextureU(float x);

// Whether the quad of column i and band j lies near enough to the camera to be drawn.
bool tunnelQuadVisible(const Level& level, int column, int band);

// Draws the mesh with the level's wall texture, which stays bound. Needs 2-D texturing enabled;
// leaves the current matrix as it found it.
void drawTunnel(const Level& level);
