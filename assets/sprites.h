// sprites.h -- the 32 sprites cut from the sprite sheet, and the calls that queue and draw them
#pragma once

#include <GL/gl.h>

constexpr int spriteFrames = 3;      // overlay frames beside each body on the sheet, shown in turn
constexpr int virusSpriteKinds = 5;  // indexed by virus kind: Drifter 0, Stalker 1, Spinner 2, Barrier 3, Hopper 4
constexpr int projectileSpriteKinds = 4;

constexpr float spriteDepth = -5.0f;  // the plane the world is drawn in, the tunnel's wall points too

// A rectangle of a texture, drawn centred on a point. Copies freely: it owns nothing.
struct Sprite {
    GLuint textureName = 0;
    float height = 0.0f;  // world units along y
    float width = 0.0f;   // world units along x
    float red = 0.0f;     // colour multiplied into the texture
    float green = 0.0f;
    float blue = 0.0f;
    float s0 = 0.0f;      // texture coordinates of the left, right, bottom and top edges
    float s1 = 0.0f;
    float t0 = 0.0f;
    float t1 = 0.0f;

    Sprite() = default;
    Sprite(GLuint textureName, float height, float width, float s0, float s1, float t0, float t1);  // white
};

// Default sprites (size 0: they draw nothing) until buildSprites fills them from virusesTexture.
extern Sprite playerSprite;
extern Sprite playerFrames[spriteFrames];
extern Sprite orbSprite;
extern Sprite orbFrames[spriteFrames];
extern Sprite virusSprites[virusSpriteKinds];
extern Sprite virusFrames[virusSpriteKinds][spriteFrames];
extern Sprite projectileSprites[projectileSpriteKinds];

void buildSprites();  // after loadTextures, at every scene initialisation

// The texture the last sprite draw bound, so that a frame binds the sheet once. Code that binds
// a texture of its own must do so before the first sprite draw after resetBoundTexture, or after
// the last one.
constexpr GLuint noBoundTexture = 999999;  // never one of our texture names
extern GLuint boundTexture;
void resetBoundTexture();  // at the start of every frame of the game scene

// A frame's sprites go to OpenGL together: each queue call takes down one quad at z = -5 centred
// at (x, y), and drawQueuedSprites draws every quad queued since the last, in the order queued,
// placed by the matrices and blended by the blending in force then. Call it with the model-view
// matrix current (as the views leave it); it leaves both matrices as they were, the model-view
// current, and the last sprite's colour (with its alpha). angle is in degrees, counter-clockwise.
// A queue call may draw what waits (the queue full, or the sprite of another texture), so the
// matrices and the blending stay as they are from the first queue call to the draw.
constexpr int spriteQueueRoom = 256;  // more than a frame queues
void queueSprite(const Sprite& sprite, float x, float y);
void queueSpriteRotated(const Sprite& sprite, float x, float y, float angle);
void queueSpriteScaled(const Sprite& sprite, float x, float y, float angle, float scale, float alpha);
void drawQueuedSprites();

// Each queues one sprite and draws it at once, with what was queued before it.
void drawSprite(const Sprite& sprite, float x, float y);
void drawSpriteRotated(const Sprite& sprite, float x, float y, float angle);
void drawSpriteScaled(const Sprite& sprite, float x, float y, float angle, float scale, float alpha);
