// scene.cpp -- draws the game back to front, moving the camera and waking viruses on the way
#include "flow/scene.h"

#include <GL/gl.h>

#include <cstring>

#include "assets/sprites.h"
#include "assets/textures.h"
#include "flow/frame.h"
#include "game/animation.h"
#include "game/orb.h"
#include "game/player.h"
#include "game/projectile.h"
#include "game/virus.h"
#include "world/level.h"
#include "world/tunnel.h"

// At the sprites' depth of 5 this frustum spans 1066 2/3 x 800 world units around the camera.
constexpr double frustumHalfWidth = 320.0;
constexpr double frustumHalfHeight = 240.0;
constexpr double frustumNear = 3.0;
constexpr double frustumFar = 500.0;

constexpr float orbCullX = 600.0f;  // orbs this far from the camera or more are not drawn

constexpr float titleWidth = 48.0f;

CameraOffset craftDrawnAt = {};

// The sprite tables are the pictures' column of the kinds' tables: indexed by virus kind (and
// overlay frame) and by shot kind. The sheet has one shot sprite more than there are shots.
static_assert(virusSpriteKinds == virusKinds, "a sprite for every kind of virus");
static_assert(projectileSpriteKinds >= projectileKinds, "a sprite for every kind of shot");

static void drawOrbs() {
    for (int i = 0; i < currentLevel.orbCount; i++) {
        const Orb& orb = currentLevel.orbAt(i);
        if (orb.isSpent()) continue;
        CameraOffset at = currentLevel.toCamera(orb.x, orb.y);
        if (at.x <= -orbCullX || at.x >= orbCullX) continue;
        queueSpriteRotated(orbSprite, at.x, at.y, player.spin);
        queueSprite(orbFrames[overlayFrame(i)], at.x, at.y);
    }
}

// The camera moves after the craft once a frame, the craft standing at `at` from it.
static void followCamera(CameraOffset at) { currentLevel.followPlayer(at.x, at.y); }

static void drawCraft(CameraOffset at) {
    queueSpriteRotated(playerSprite, at.x, at.y, player.spin);
    queueSprite(playerFrames[overlayFrame(0)], at.x, at.y);
}

static void drawShots() {
    for (int i = 0; i < projectileSlots; i++) {
        const Projectile& shot = projectileAt(i);
        if (shot.isFree()) continue;
        CameraOffset at = currentLevel.toCamera(shot.x, shot.y);
        const Sprite& sprite = projectileSprites[int(shot.kind)];
        if (shot.isBursting())
            queueSpriteScaled(sprite, at.x, at.y, shot.heading, shot.burstScale(), shot.burstAlpha());
        else
            queueSpriteRotated(sprite, at.x, at.y, shot.heading);
    }
}

// Dormant viruses wake as the camera, just moved, comes near them.
static void wakeVirusesInView() {
    for (int i = 0; i < currentLevel.virusCount; i++) {
        Virus& virus = currentLevel.virusAt(i);
        if (virus.isDormant() && virus.wakesAt(currentLevel.cameraX)) virus.activate();
    }
}

// Live viruses are not culled: a dormant one far off screen is drawn too.
static void drawLiveViruses() {
    for (int i = 0; i < currentLevel.virusCount; i++) {
        const Virus& virus = currentLevel.virusAt(i);
        CameraOffset at = currentLevel.toCamera(virus.x, virus.y);
        if (!virus.isActive() && !virus.isDormant()) continue;
        const int kind = int(virus.kind);
        queueSpriteRotated(virusSprites[kind], at.x, at.y, virus.rotation);
        queueSprite(virusFrames[kind][overlayFrame(i)], at.x, at.y);
    }
}

// Drawn after every live one, so a growing, fading virus lies over the rest of the world.
static void drawDyingViruses() {
    for (int i = 0; i < currentLevel.virusCount; i++) {
        const Virus& virus = currentLevel.virusAt(i);
        if (!virus.isDying()) continue;
        CameraOffset at = currentLevel.toCamera(virus.x, virus.y);
        const int kind = int(virus.kind);
        float scale = virus.dyingScale();
        float alpha = virus.dyingAlpha();
        queueSpriteScaled(virusSprites[kind], at.x, at.y, virus.rotation, scale, alpha);
        queueSpriteScaled(virusFrames[kind][0], at.x, at.y, virus.rotation, scale, alpha);
    }
}

// The world back to front. Moving, drawing also moves the world twice: the camera follows the
// craft, and viruses it comes near wake; the next world step's leash reads that camera. Held
// still (paused), it only draws.
static void drawWorld(bool moving) {
    resetBoundTexture();
    loadWorldView();

    drawTunnel(currentLevel);
    drawOrbs();
    craftDrawnAt = currentLevel.toCamera(player.x, player.y);  // drawn where it stood before
    if (moving) followCamera(craftDrawnAt);
    drawCraft(craftDrawnAt);
    drawShots();
    if (moving) wakeVirusesInView();
    drawLiveViruses();
    drawDyingViruses();
    drawQueuedSprites();  // every sprite of the world in one draw, in the order queued
    drawHud();
}

void loadWorldView() {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-frustumHalfWidth, frustumHalfWidth, -frustumHalfHeight, frustumHalfHeight, frustumNear, frustumFar);
    glMatrixMode(GL_MODELVIEW);
}

void drawGameScene(float dt) {
    player.spin -= dt * player.tilt;
    drawWorld(true);
}

void drawStillScene() { drawWorld(false); }

// A corner of the HUD's quads, in the 640 x 480 frame.
struct HudVertex {
    GLfloat position[2];
    GLfloat texCoord[2];
    GLfloat colour[4];
};

constexpr int hudQuads = 4;  // the two bars, then their two titles
constexpr int hudCorners = 4;
static HudVertex hudVertices[hudQuads * hudCorners];

constexpr GLfloat healthRed[4] = {0.5f, 0.0f, 0.0f, 1.0f};
constexpr GLfloat progressGreen[4] = {0.0f, 0.5f, 0.0f, 1.0f};
constexpr GLfloat titleWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// Bottom left, bottom right, top right, top left, over (x0, y0)-(x1, y1) with the band t0-t1 of
// the texture's full width.
static void putQuad(int quad, float x0, float y0, float x1, float y1, float t0, float t1, const GLfloat (&colour)[4]) {
    const HudVertex corners[hudCorners] = {
        {{x0, y0}, {0, t0}, {colour[0], colour[1], colour[2], colour[3]}},
        {{x1, y0}, {1, t0}, {colour[0], colour[1], colour[2], colour[3]}},
        {{x1, y1}, {1, t1}, {colour[0], colour[1], colour[2], colour[3]}},
        {{x0, y1}, {0, t1}, {colour[0], colour[1], colour[2], colour[3]}},
    };
    std::memcpy(&hudVertices[quad * hudCorners], corners, sizeof corners);
}

// From one array, each quad a draw of its own as the sprites are, and with its colour at every
// corner rather than current: llvmpipe shades such quads with fewer instructions.
void drawHud() {
    const float share = float(currentLevel.virusesLeft) / float(currentLevel.killableCount);
    putQuad(0, 0, 0, player.health * frameWidth, barHeight, 0, 0, healthRed);
    putQuad(1, 0, barHeight, share * frameWidth, 2 * barHeight, 0, 0, progressGreen);
    // Each title is one half of its picture, over the left end of its bar.
    putQuad(2, 0, 0, titleWidth, barHeight, 0.5f, 1.0f, titleWhite);              // health: the upper half
    putQuad(3, 0, barHeight, titleWidth, 2 * barHeight, 0.0f, 0.5f, titleWhite);  // progress: the lower half

    loadFrameView();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, sizeof(HudVertex), hudVertices[0].position);
    glTexCoordPointer(2, GL_FLOAT, sizeof(HudVertex), hudVertices[0].texCoord);
    glColorPointer(4, GL_FLOAT, sizeof(HudVertex), hudVertices[0].colour);
    glDisable(GL_TEXTURE_2D);
    glDrawArrays(GL_QUADS, 0, hudCorners);
    glDrawArrays(GL_QUADS, hudCorners, hudCorners);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, textures.barTitlesTexture.textureName);  // not through the sprite cache
    glDrawArrays(GL_QUADS, 2 * hudCorners, hudCorners);
    glDrawArrays(GL_QUADS, 3 * hudCorners, hudCorners);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glColor4f(titleWhite[0], titleWhite[1], titleWhite[2], titleWhite[3]);  // current after the HUD, as for the additions
}
