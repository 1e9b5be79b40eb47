// scene.cpp -- draws the game back to front, moving the camera and waking viruses on the way
#include "flow/scene.h"

#include <GL/gl.h>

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

static void drawBar(float bottom, float length) {
    glBegin(GL_QUADS);
    glVertex2f(0, bottom);
    glVertex2f(length, bottom);
    glVertex2f(length, bottom + barHeight);
    glVertex2f(0, bottom + barHeight);
    glEnd();
}

void drawHud() {
    glDisable(GL_TEXTURE_2D);
    loadFrameView();

    glColor4f(0.5f, 0.0f, 0.0f, 1.0f);
    drawBar(0, player.health * frameWidth);
    glColor4f(0.0f, 0.5f, 0.0f, 1.0f);
    float share = float(currentLevel.virusesLeft) / float(currentLevel.killableCount);
    drawBar(barHeight, share * frameWidth);

    // Each title is one half of its picture, over the left end of its bar.
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, textures.barTitlesTexture.textureName);  // not through the sprite cache
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    drawTexturedQuad(0, 0, titleWidth, barHeight, 0.5f, 1.0f);                  // health: the upper half
    drawTexturedQuad(0, barHeight, titleWidth, 2 * barHeight, 0.0f, 0.5f);      // progress: the lower half
}
