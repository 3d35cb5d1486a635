// The window of the floor programs the benchmarks compare the engine with:
// bare SDL2 and OpenGL, with the engine's window size and pixel format.
#pragma once
#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>

#include "engine/window_context.h"

namespace floor_window_detail {

inline SDL_Window* open(SDL_GLContext* context, int samples) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_Window* w = SDL_CreateWindow("floor", 360, 140, 1200, 800, SDL_WINDOW_OPENGL);
    if (!w) return nullptr;
    *context = SDL_GL_CreateContext(w);
    SDL_GL_SetSwapInterval(0);
    return w;
}

}  // namespace floor_window_detail

// Opens a 1200 x 800 window at (360, 140) with RGBA8, 16-bit depth, 8-bit
// stencil and a compatibility context made current, swap interval 0. Its
// samples follow the engine's default: two, none on a software renderer.
// Null when it cannot be made.
inline SDL_Window* openFloorWindow(SDL_GLContext* context) {
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_Window* w = floor_window_detail::open(context, 2);
    if (w && softwareRenderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)))) {
        SDL_GL_DeleteContext(*context);
        SDL_DestroyWindow(w);
        w = floor_window_detail::open(context, 0);
    }
    return w;
}

// The state the engine draws textured objects with, set up by hand: depth
// test, counter-clockwise culling, multisampling (where the window has
// it), normalised smooth normals,
// its projection, one RGB texture of side x side `pixels` with the engine's
// default filter (trilinear, anisotropy 2), texturing and the vertex,
// texture-coordinate and normal arrays on, white. Returns the texture.
inline GLuint setUpFloorState(const unsigned char* pixels, int side) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glEnable(GL_MULTISAMPLE);
    glEnable(GL_NORMALIZE);
    glShadeModel(GL_SMOOTH);
    glMatrixMode(GL_PROJECTION);
    gluPerspective(60, 1.5, 1, 80000);
    glMatrixMode(GL_MODELVIEW);
    GLuint tex;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, 0x84FE /* GL_TEXTURE_MAX_ANISOTROPY_EXT */, 2.0f);
    gluBuild2DMipmaps(GL_TEXTURE_2D, 3, side, side, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glColor4f(1, 1, 1, 1);
    return tex;
}
