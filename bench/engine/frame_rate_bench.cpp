// Frames per second of the engine's empty scene with pacing and vsync off,
// side by side with the floor: a bare SDL2 + OpenGL program that only clears
// and swaps a window of the same size and format. Runs both alternately,
// several rounds, in one process run, and prints the medians and their ratio.
//
//   frame_rate_bench [seconds per run] [rounds]
#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench/support/engine_frames.h"
#include "bench/support/floor_window.h"
#include "bench/support/side_by_side.h"
#include "core/engine.h"
#include "engine/frame.h"
#include "engine/input.h"
#include "engine/startup.h"
#include "platform/platform.h"

namespace {

double runEngine(double seconds, const char* dataFolder) {
    if (!createEngine(dataFolder)) return 0;
    Engine& e = *engine;
    e.wantFps = 1000;
    e.vsync = false;
    platformSetSwapInterval(0);
    double fps = measureEngineFps(seconds);
    destroyEngine();
    return fps;
}

double runFloor(double seconds) {
    SDL_GLContext c = nullptr;
    SDL_Window* w = openFloorWindow(&c);
    if (!w) return 0;
    int frames = 0;
    Uint32 t0 = SDL_GetTicks();
    Uint32 limit = static_cast<Uint32>(seconds * 1000);
    SDL_Event ev;
    while (SDL_GetTicks() - t0 < limit) {
        while (SDL_PollEvent(&ev)) {
        }
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        SDL_GL_SwapWindow(w);
        ++frames;
    }
    double fps = frames * 1000.0 / (SDL_GetTicks() - t0);
    SDL_GL_DeleteContext(c);
    SDL_DestroyWindow(w);
    return fps;
}

}  // namespace

int main(int argc, char** argv) { return compareSideBySide(argc, argv, 3.0, runFloor, runEngine); }
