// frame_floor.cpp -- a frame's floor: what the game submitted for one frame, submitted plainly
//
// The benchmark links the game's libraries with the immediate-mode calls and glDrawArrays wrapped
// (--wrap, see bench/CMakeLists.txt): while a capture is on, every vertex is taken down already
// transformed by the matrices in force at its glBegin or its array draw, with its texture
// coordinates, its colour and the texture, texturing and blending it was drawn with, and the
// clears with their masks. The floor then clears as the frame did and draws the same quads from
// one vertex array, one glDrawArrays a run of quads that share their state, with both matrices the
// identity: the same pixels from the same textures, with no matrix stack, no culling, no rules and
// no call per vertex.
#include "bench/frame_floor.h"

#include <cstddef>
#include <cstring>

extern "C" {
void __real_glBegin(GLenum mode);
void __real_glEnd();
void __real_glVertex2f(GLfloat x, GLfloat y);
void __real_glVertex3f(GLfloat x, GLfloat y, GLfloat z);
void __real_glTexCoord2f(GLfloat s, GLfloat t);
void __real_glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void __real_glClear(GLbitfield mask);
void __real_glDrawArrays(GLenum mode, GLint first, GLsizei count);
}

namespace {

constexpr int matrixCells = 16;

bool capturing = false;
FrameFloor* into = nullptr;
GLfloat transform[matrixCells];  // projection times modelview, column-major, at the glBegin
GLfloat texCoord[2] = {0, 0};
GLfloat colour[4] = {1, 1, 1, 1};
bool inside = false;

void multiply(const GLfloat* a, const GLfloat* b, GLfloat* out) {  // out = a b, column-major
    for (int column = 0; column < 4; column++)
        for (int row = 0; row < 4; row++) {
            GLfloat sum = 0;
            for (int k = 0; k < 4; k++) sum += a[k * 4 + row] * b[column * 4 + k];
            out[column * 4 + row] = sum;
        }
}

void takeTransform() {
    GLfloat projection[matrixCells], modelview[matrixCells];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    multiply(projection, modelview, transform);
}

void takeVertex(GLfloat x, GLfloat y, GLfloat z, GLfloat w, const GLfloat* s, const GLfloat* c) {
    FrameFloor::Vertex v;
    for (int row = 0; row < 4; row++)
        v.position[row] = transform[row] * x + transform[4 + row] * y + transform[8 + row] * z + transform[12 + row] * w;
    std::memcpy(v.texCoord, s, sizeof v.texCoord);
    std::memcpy(v.colour, c, sizeof v.colour);
    into->take(v);
}

void takeVertex(GLfloat x, GLfloat y, GLfloat z) {
    if (capturing && inside) takeVertex(x, y, z, 1, texCoord, colour);
}

// One enabled client array of floats: where its element i starts, or nullptr when it is off.
struct ClientArray {
    const char* base = nullptr;
    GLint size = 0, stride = 0;
    ClientArray(GLenum enabled, GLenum pointer, GLenum sizeName, GLenum typeName, GLenum strideName) {
        if (!glIsEnabled(enabled)) return;
        GLint kind = 0;
        glGetIntegerv(typeName, &kind);
        if (kind != GL_FLOAT) return;  // the game hands OpenGL floats only
        GLvoid* at = nullptr;
        glGetPointerv(pointer, &at);
        base = static_cast<const char*>(at);
        glGetIntegerv(sizeName, &size);
        glGetIntegerv(strideName, &stride);
        if (stride == 0) stride = size * GLint(sizeof(GLfloat));
    }
    const GLfloat* at(GLint i) const { return reinterpret_cast<const GLfloat*>(base + std::ptrdiff_t(i) * stride); }
};

// The vertices of an array draw, as the same draw in immediate mode would have given them.
void takeArrays(GLint first, GLsizei count) {
    const ClientArray positions(GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_POINTER, GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_TYPE,
                                GL_VERTEX_ARRAY_STRIDE);
    const ClientArray texCoords(GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_POINTER, GL_TEXTURE_COORD_ARRAY_SIZE,
                                GL_TEXTURE_COORD_ARRAY_TYPE, GL_TEXTURE_COORD_ARRAY_STRIDE);
    const ClientArray colours(GL_COLOR_ARRAY, GL_COLOR_ARRAY_POINTER, GL_COLOR_ARRAY_SIZE, GL_COLOR_ARRAY_TYPE,
                              GL_COLOR_ARRAY_STRIDE);
    if (!positions.base) return;
    GLfloat currentTexCoord[4], currentColour[4];
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, currentTexCoord);
    glGetFloatv(GL_CURRENT_COLOR, currentColour);
    for (GLint i = first; i < first + count; i++) {
        GLfloat p[4] = {0, 0, 0, 1}, s[2] = {currentTexCoord[0], currentTexCoord[1]}, c[4];
        std::memcpy(c, currentColour, sizeof c);
        std::memcpy(p, positions.at(i), size_t(positions.size) * sizeof(GLfloat));
        if (texCoords.base) std::memcpy(s, texCoords.at(i), 2 * sizeof(GLfloat));
        if (colours.base) std::memcpy(c, colours.at(i), size_t(colours.size) * sizeof(GLfloat));
        if (colours.base && colours.size == 3) c[3] = 1;
        takeVertex(p[0], p[1], p[2], p[3], s, c);
    }
}

}  // namespace

// The wrapped calls: passed on always, taken down only while a capture is on.
extern "C" {
void __wrap_glBegin(GLenum mode) {
    if (capturing) {
        takeTransform();
        into->begin(mode);
        inside = true;
    }
    __real_glBegin(mode);
}
void __wrap_glEnd() {
    inside = false;
    __real_glEnd();
}
void __wrap_glVertex2f(GLfloat x, GLfloat y) {
    takeVertex(x, y, 0);
    __real_glVertex2f(x, y);
}
void __wrap_glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    takeVertex(x, y, z);
    __real_glVertex3f(x, y, z);
}
void __wrap_glTexCoord2f(GLfloat s, GLfloat t) {
    texCoord[0] = s;
    texCoord[1] = t;
    __real_glTexCoord2f(s, t);
}
void __wrap_glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    colour[0] = r, colour[1] = g, colour[2] = b, colour[3] = a;
    __real_glColor4f(r, g, b, a);
}
void __wrap_glClear(GLbitfield mask) {
    if (capturing) into->clear(mask);
    __real_glClear(mask);
}
void __wrap_glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    if (capturing) {
        takeTransform();
        into->begin(mode);
        takeArrays(first, count);
    }
    __real_glDrawArrays(mode, first, count);
}
}

void FrameFloor::capture(void (*frame)()) {
    vertices_.clear();
    runs_.clear();
    clears_.clear();
    into = this;
    capturing = true;
    frame();
    capturing = false;
    into = nullptr;
}

void FrameFloor::clear(GLbitfield mask) { clears_.push_back(mask); }

void FrameFloor::begin(GLenum mode) {
    State state;
    state.mode = mode;
    state.textured = glIsEnabled(GL_TEXTURE_2D);
    state.blended = glIsEnabled(GL_BLEND);
    GLint value = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    state.texture = GLuint(value);
    glGetIntegerv(GL_BLEND_SRC, &value);
    state.blendSource = GLenum(value);
    glGetIntegerv(GL_BLEND_DST, &value);
    state.blendTarget = GLenum(value);
    // A primitive of a kind other than quads, or in another state, starts a run of its own.
    if (runs_.empty() || !(runs_.back().state == state) || mode != GL_QUADS)
        runs_.push_back({state, int(vertices_.size()), 0});
}

void FrameFloor::take(const Vertex& vertex) {
    vertices_.push_back(vertex);
    runs_.back().count++;
}

int FrameFloor::quads() const {
    int count = 0;
    for (const Run& run : runs_)
        if (run.state.mode == GL_QUADS) count += run.count / 4;
    return count;
}

void FrameFloor::draw() const {
    for (GLbitfield mask : clears_) __real_glClear(mask);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(4, GL_FLOAT, sizeof(Vertex), vertices_.data()->position);
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), vertices_.data()->texCoord);
    glColorPointer(4, GL_FLOAT, sizeof(Vertex), vertices_.data()->colour);
    for (const Run& run : runs_) {
        const State& s = run.state;
        if (s.textured) {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, s.texture);
        } else {
            glDisable(GL_TEXTURE_2D);
        }
        if (s.blended) {
            glEnable(GL_BLEND);
            glBlendFunc(s.blendSource, s.blendTarget);
        } else {
            glDisable(GL_BLEND);
        }
        __real_glDrawArrays(s.mode, run.first, run.count);
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    // The game's own state as its next frame expects it: texturing and its blending on.
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    __real_glColor4f(colour[0], colour[1], colour[2], colour[3]);
}
