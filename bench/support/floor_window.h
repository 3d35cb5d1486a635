// The window of the floor programs the benchmarks compare the engine with:
// bare SDL2 and OpenGL, with the engine's window size and pixel format.
#pragma once
#include <SDL.h>

// Opens a 1200 x 800 window at (360, 140) with RGBA8, 16-bit depth, 8-bit
// stencil, two samples and a compatibility context made current, swap
// interval 0. Null when it cannot be made.
inline SDL_Window* openFloorWindow(SDL_GLContext* context) {
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_Window* w = SDL_CreateWindow("floor", 360, 140, 1200, 800, SDL_WINDOW_OPENGL);
    if (!w) return nullptr;
    *context = SDL_GL_CreateContext(w);
    SDL_GL_SetSwapInterval(0);
    return w;
}
