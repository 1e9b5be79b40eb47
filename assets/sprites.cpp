// sprites.cpp -- cuts the sprite sheet into its 32 sprites and draws them as textured quads
#include "assets/sprites.h"

#include "assets/textures.h"

// The sheet is 4 columns by 8 rows of equal cells; row 0 is the first row stored in the file.
constexpr int sheetColumns = 4;
constexpr int sheetRows = 8;
constexpr int bodyColumn = 0;  // each row holds a body, then its overlay frames in columns 1 to 3
constexpr int playerRow = 0;
constexpr int orbRow = 1;
constexpr int projectileRow = 2;
constexpr int drifterRow = 7;  // a virus of kind k sits in row 7 - k
constexpr float playerSize = 75.0f;
constexpr float orbSize = 35.0f;
constexpr float projectileSizes[projectileSpriteKinds] = {65.0f, 55.0f, 95.0f, 65.0f};
constexpr float virusWidth = 85.0f;
constexpr float drifterHeight = 85.0f;
constexpr float virusHeightStep = 10.0f;  // each kind is this much taller than the one before

Sprite playerSprite;
Sprite playerFrames[spriteFrames];
Sprite orbSprite;
Sprite orbFrames[spriteFrames];
Sprite virusSprites[virusSpriteKinds];
Sprite virusFrames[virusSpriteKinds][spriteFrames];
Sprite projectileSprites[projectileSpriteKinds];
GLuint boundTexture = noBoundTexture;

static Sprite cell(int row, int column, float height, float width) {
    float s0 = float(column) / sheetColumns;
    float s1 = float(column + 1) / sheetColumns;
    float t0 = float(row) / sheetRows;
    float t1 = float(row + 1) / sheetRows;
    return Sprite(textures.virusesTexture.textureName, height, width, s0, s1, t0, t1);
}

// Binds only when the last sprite drawn since the reset used another texture.
static void bindSpriteTexture(const Sprite& sprite) {
    if (sprite.textureName == boundTexture) return;
    glBindTexture(GL_TEXTURE_2D, sprite.textureName);
    boundTexture = sprite.textureName;
}

// Bottom left, bottom right, top right, top left, each with its texture coordinate first.
static void drawQuad(const Sprite& sprite, float halfWidth, float halfHeight) {
    glBegin(GL_QUADS);
    glTexCoord2f(sprite.s0, sprite.t0);
    glVertex3f(-halfWidth, -halfHeight, spriteDepth);
    glTexCoord2f(sprite.s1, sprite.t0);
    glVertex3f(halfWidth, -halfHeight, spriteDepth);
    glTexCoord2f(sprite.s1, sprite.t1);
    glVertex3f(halfWidth, halfHeight, spriteDepth);
    glTexCoord2f(sprite.s0, sprite.t1);
    glVertex3f(-halfWidth, halfHeight, spriteDepth);
    glEnd();
}

Sprite::Sprite(GLuint texture, float extentY, float extentX, float left, float right, float bottom, float top)
    : textureName(texture), height(extentY), width(extentX), red(1.0f), green(1.0f), blue(1.0f), s0(left), s1(right),
      t0(bottom), t1(top) {}

void buildSprites() {
    playerSprite = cell(playerRow, bodyColumn, playerSize, playerSize);
    orbSprite = cell(orbRow, bodyColumn, orbSize, orbSize);
    for (int frame = 0; frame < spriteFrames; frame++) {
        playerFrames[frame] = cell(playerRow, bodyColumn + 1 + frame, playerSize, playerSize);
        orbFrames[frame] = cell(orbRow, bodyColumn + 1 + frame, orbSize, orbSize);
    }
    for (int kind = 0; kind < virusSpriteKinds; kind++) {
        int row = drifterRow - kind;
        float height = drifterHeight + virusHeightStep * float(kind);
        virusSprites[kind] = cell(row, bodyColumn, height, virusWidth);
        for (int frame = 0; frame < spriteFrames; frame++)
            virusFrames[kind][frame] = cell(row, bodyColumn + 1 + frame, height, virusWidth);
    }
    for (int kind = 0; kind < projectileSpriteKinds; kind++)
        projectileSprites[kind] = cell(projectileRow, kind, projectileSizes[kind], projectileSizes[kind]);
}

void resetBoundTexture() { boundTexture = noBoundTexture; }

void drawSprite(const Sprite& sprite, float x, float y) {
    bindSpriteTexture(sprite);
    glPushMatrix();
    glColor4f(sprite.red, sprite.green, sprite.blue, 1.0f);
    glTranslatef(x, y, 0.0f);
    drawQuad(sprite, sprite.width / 2, sprite.height / 2);
    glPopMatrix();
}

void drawSpriteRotated(const Sprite& sprite, float x, float y, float angle) {
    bindSpriteTexture(sprite);
    glPushMatrix();
    glColor4f(sprite.red, sprite.green, sprite.blue, 1.0f);
    glTranslatef(x, y, 0.0f);
    glRotatef(angle, 0.0f, 0.0f, 1.0f);
    drawQuad(sprite, sprite.width / 2, sprite.height / 2);
    glPopMatrix();
}

void drawSpriteScaled(const Sprite& sprite, float x, float y, float angle, float scale, float alpha) {
    bindSpriteTexture(sprite);
    glPushMatrix();
    glColor4f(sprite.red, sprite.green, sprite.blue, alpha);
    glTranslatef(x, y, 0.0f);
    glRotatef(angle, 0.0f, 0.0f, 1.0f);
    drawQuad(sprite, scale * sprite.width / 2, scale * sprite.height / 2);
    glPopMatrix();
}
