// bare_window.cpp -- the start's floor: the least an SDL2 and OpenGL program does to show one frame
//
// It makes the game's first window (800 x 600, an OpenGL context with the same colour and depth
// bits), clears it once to black and presents it, then presents nothing more and waits until it
// is closed or told to end. No pictures, no sound, no question. The probe and farm-bench time
// exec to the first present of this beside the game's --windowed start: whatever the game takes
// beyond it is the game's own.
#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdio>

constexpr int windowWidth = 800;     // the game's first window
constexpr int windowHeight = 600;
constexpr int channelBits = 8;       // its 32 colour bits
constexpr int depthBits = 16;        // its depth buffer
constexpr int idleWaitMs = 100;      // between looks for the end, once the frame is up

int main(int, char**) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channelBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, channelBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channelBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("Bare window", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, windowWidth,
                                          windowHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
        return 1;
    }
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    for (bool running = true; running;) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT || (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE))
                running = false;
        SDL_Delay(idleWaitMs);
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
