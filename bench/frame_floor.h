// frame_floor.h -- one frame of the game taken down as it was submitted, and drawn again plainly
#pragma once

#include <GL/gl.h>

#include <vector>

class FrameFloor {
public:
    struct Vertex {
        GLfloat position[4];  // clip coordinates: the matrices already applied
        GLfloat texCoord[2];
        GLfloat colour[4];
    };

    // Runs frame (which draws, and presents nothing) with every vertex and clear taken down.
    void capture(void (*frame)());
    // The same clears and quads, from one array; presents nothing. Leaves the game's state.
    void draw() const;

    int quads() const;
    int runs() const { return int(runs_.size()); }

    // For the wrapped calls.
    void clear(GLbitfield mask);
    void begin(GLenum mode);
    void take(const Vertex& vertex);

private:
    struct State {
        GLenum mode = 0;
        bool textured = false, blended = false;
        GLuint texture = 0;
        GLenum blendSource = 0, blendTarget = 0;
        bool operator==(const State&) const = default;
    };
    struct Run {
        State state;
        int first, count;
    };
    std::vector<Vertex> vertices_;
    std::vector<Run> runs_;
    std::vector<GLbitfield> clears_;
};
