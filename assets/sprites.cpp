// sprites.cpp -- cuts the sprite sheet into its 32 sprites and draws them as batches of textured quads
#include "assets/sprites.h"

#include <cmath>
#include <cstring>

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

constexpr int matrixCells = 16;  // column-major, as OpenGL keeps them
constexpr int cornersPerQuad = 4;
constexpr double degreesPerHalfTurn = 180.0;
constexpr double halfTurn = 3.14159265358979323846;

Sprite playerSprite;
Sprite playerFrames[spriteFrames];
Sprite orbSprite;
Sprite orbFrames[spriteFrames];
Sprite virusSprites[virusSpriteKinds];
Sprite virusFrames[virusSpriteKinds][spriteFrames];
Sprite projectileSprites[projectileSpriteKinds];
GLuint boundTexture = noBoundTexture;

// One queued sprite: where it stands, how large, what it shows and in what light.
struct QueuedSprite {
    float x, y, angle;  // angle 0: unturned
    float halfWidth, halfHeight;
    float s0, s1, t0, t1;
    GLfloat colour[4];
};

// A corner as the arrays hand it to OpenGL: clip coordinates, texture coordinate, colour.
struct SpriteVertex {
    GLfloat position[4];
    GLfloat texCoord[2];
    GLfloat colour[4];
};

static QueuedSprite queue[spriteQueueRoom];
static int queued = 0;
static GLuint queuedTexture = 0;  // every queued sprite's
static SpriteVertex vertices[spriteQueueRoom * cornersPerQuad];

static Sprite cell(int row, int column, float height, float width) {
    float s0 = float(column) / sheetColumns;
    float s1 = float(column + 1) / sheetColumns;
    float t0 = float(row) / sheetRows;
    float t1 = float(row + 1) / sheetRows;
    return Sprite(textures.virusesTexture.textureName, height, width, s0, s1, t0, t1);
}

// Binds only when the last sprites drawn since the reset used another texture.
static void bindSpriteTexture(GLuint textureName) {
    if (textureName == boundTexture) return;
    glBindTexture(GL_TEXTURE_2D, textureName);
    boundTexture = textureName;
}

// The corners are placed here as OpenGL placed them when every sprite had a matrix of its own
// (pushed, translated, turned): the same products in the same order, rounded the same way, so
// that the picture is the same to the pixel. out = a b, column-major.
static void multiply(const GLfloat* a, const GLfloat* b, GLfloat* out) {
    for (int column = 0; column < 4; column++) {
        const GLfloat* bc = b + column * 4;
        for (int row = 0; row < 4; row++)
            out[column * 4 + row] = a[row] * bc[0] + a[4 + row] * bc[1] + a[8 + row] * bc[2] + a[12 + row] * bc[3];
    }
}

// The model-view's translation by (x, y, 0) and its turn about z, in place.
static void translate(GLfloat* m, float x, float y) {
    constexpr float z = 0.0f;
    for (int row = 0; row < 4; row++) m[12 + row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
}

static void rotate(GLfloat* m, float degrees) {
    if (degrees == 0.0f) return;  // no turn at all, not a turn by 0
    const float radians = float(double(degrees) * halfTurn / degreesPerHalfTurn);
    const GLfloat s = std::sin(radians);
    const GLfloat c = std::cos(radians);
    const GLfloat turn[matrixCells] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    GLfloat turned[matrixCells];
    multiply(m, turn, turned);
    std::memcpy(m, turned, sizeof turned);
}

// A corner at (x, y, spriteDepth) of the sprite's own frame, into clip coordinates.
static void placeCorner(const GLfloat* m, float x, float y, GLfloat* clip) {
    for (int row = 0; row < 4; row++)
        clip[row] = x * m[row] + y * m[4 + row] + spriteDepth * m[8 + row] + m[12 + row];
}

// Bottom left, bottom right, top right, top left.
static void placeSprite(const QueuedSprite& sprite, const GLfloat* projection, const GLfloat* modelView,
                        SpriteVertex* corners) {
    GLfloat own[matrixCells], clipOf[matrixCells];
    std::memcpy(own, modelView, sizeof own);
    translate(own, sprite.x, sprite.y);
    rotate(own, sprite.angle);
    multiply(projection, own, clipOf);
    const float across[cornersPerQuad] = {-sprite.halfWidth, sprite.halfWidth, sprite.halfWidth, -sprite.halfWidth};
    const float up[cornersPerQuad] = {-sprite.halfHeight, -sprite.halfHeight, sprite.halfHeight, sprite.halfHeight};
    const float s[cornersPerQuad] = {sprite.s0, sprite.s1, sprite.s1, sprite.s0};
    const float t[cornersPerQuad] = {sprite.t0, sprite.t0, sprite.t1, sprite.t1};
    for (int k = 0; k < cornersPerQuad; k++) {
        placeCorner(clipOf, across[k], up[k], corners[k].position);
        corners[k].texCoord[0] = s[k];
        corners[k].texCoord[1] = t[k];
        std::memcpy(corners[k].colour, sprite.colour, sizeof sprite.colour);
    }
}

static void queueQuad(const Sprite& sprite, float x, float y, float angle, float halfWidth, float halfHeight,
                      float alpha) {
    if (queued > 0 && (queued == spriteQueueRoom || sprite.textureName != queuedTexture)) drawQueuedSprites();
    queuedTexture = sprite.textureName;
    queue[queued++] = {x,         y,         angle,     halfWidth,    halfHeight,     sprite.s0,  sprite.s1,
                       sprite.t0, sprite.t1, {sprite.red, sprite.green, sprite.blue, alpha}};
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

void queueSprite(const Sprite& sprite, float x, float y) {
    queueQuad(sprite, x, y, 0.0f, sprite.width / 2, sprite.height / 2, 1.0f);
}

void queueSpriteRotated(const Sprite& sprite, float x, float y, float angle) {
    queueQuad(sprite, x, y, angle, sprite.width / 2, sprite.height / 2, 1.0f);
}

void queueSpriteScaled(const Sprite& sprite, float x, float y, float angle, float scale, float alpha) {
    queueQuad(sprite, x, y, angle, scale * sprite.width / 2, scale * sprite.height / 2, alpha);
}

// The corners go in clip coordinates, both matrices the identity meanwhile, so that nothing
// changes between the quads. Each quad is a draw of its own all the same: within a longer draw
// llvmpipe cuts quads into triangles another way, and the texels inside come out a shade or two
// apart. With no state changed between them the draws cost little; what cost was a matrix for
// each sprite, which made OpenGL put down its vertices and start again every time.
void drawQueuedSprites() {
    if (queued == 0) return;
    GLfloat projection[matrixCells], modelView[matrixCells];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    for (int i = 0; i < queued; i++) placeSprite(queue[i], projection, modelView, &vertices[i * cornersPerQuad]);

    bindSpriteTexture(queuedTexture);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(4, GL_FLOAT, sizeof(SpriteVertex), vertices[0].position);
    glTexCoordPointer(2, GL_FLOAT, sizeof(SpriteVertex), vertices[0].texCoord);
    glColorPointer(4, GL_FLOAT, sizeof(SpriteVertex), vertices[0].colour);
    for (int i = 0; i < queued; i++) glDrawArrays(GL_QUADS, i * cornersPerQuad, cornersPerQuad);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);

    const GLfloat* last = queue[queued - 1].colour;
    glColor4f(last[0], last[1], last[2], last[3]);  // after an array of colours the current one is undefined
    queued = 0;
}

void drawSprite(const Sprite& sprite, float x, float y) {
    queueSprite(sprite, x, y);
    drawQueuedSprites();
}

void drawSpriteRotated(const Sprite& sprite, float x, float y, float angle) {
    queueSpriteRotated(sprite, x, y, angle);
    drawQueuedSprites();
}

void drawSpriteScaled(const Sprite& sprite, float x, float y, float angle, float scale, float alpha) {
    queueSpriteScaled(sprite, x, y, angle, scale, alpha);
    drawQueuedSprites();
}
