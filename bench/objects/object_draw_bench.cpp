// Frames per second of a scene of 100 objects of 10,000 triangles each (one
// textured material), side by side with the floor: a bare SDL2 + OpenGL
// program that draws the same arrays with the same state and glDrawElements.
// Runs both alternately, several rounds, in one process run, and prints the
// medians and their ratio. Lighting is off on both sides.
//
//   object_draw_bench [seconds per run] [rounds]
#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench/support/engine_frames.h"
#include "bench/support/floor_window.h"
#include "bench/support/object_scene.h"
#include "bench/support/side_by_side.h"
#include "core/engine.h"
#include "engine/frame.h"
#include "engine/input.h"
#include "engine/startup.h"
#include "models/mesh.h"
#include "models/object.h"
#include "platform/platform.h"
#include "resources/texture_bank.h"

namespace {

using namespace object_scene;

double runEngine(double seconds, const char* dataFolder, const Mesh& mesh) {
    if (!createEngine(dataFolder)) return 0;
    Engine& e = *engine;
    platformSetSwapInterval(0);
    std::vector<unsigned char> pixels = texturePixels();
    int texture = createBufferTexture(e, pixels.data(), 256, 256, GL_REPEAT);
    for (int k = 0; k < objectTotal; ++k) addObject(e, k, mesh, texture);
    double fps = measureEngineFps(seconds);
    std::printf("  engine drew %d triangles a frame\n", e.trianglesDrawn);
    destroyEngine();
    return fps;
}

double runFloor(double seconds, const Mesh& mesh) {
    SDL_GLContext c = nullptr;
    SDL_Window* w = openFloorWindow(&c);
    if (!w) return 0;
    std::vector<unsigned char> pixels = texturePixels();
    GLuint tex = setUpFloorState(pixels.data(), 256);
    glVertexPointer(3, GL_FLOAT, 0, mesh.vertices.data());
    glTexCoordPointer(2, GL_FLOAT, 0, mesh.texCoords.data());
    glNormalPointer(GL_FLOAT, 0, mesh.normals.data());
    int frames = -1;
    Uint32 t0 = 0, t1 = 0, limit = static_cast<Uint32>(seconds * 1000);
    SDL_Event ev;
    while (frames < 0 || t1 - t0 < limit || frames < 5) {
        while (SDL_PollEvent(&ev)) {
        }
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        drawFloorObjects(mesh);
        SDL_GL_SwapWindow(w);
        glFinish();
        t1 = SDL_GetTicks();
        if (++frames == 0) t0 = t1;
    }
    double fps = frames * 1000.0 / (t1 - t0);
    glDeleteTextures(1, &tex);
    SDL_GL_DeleteContext(c);
    SDL_DestroyWindow(w);
    return fps;
}

}  // namespace

int main(int argc, char** argv) {
    Mesh mesh = makeGrid();
    return compareSideBySide(
        argc, argv, 4.0, [&](double seconds) { return runFloor(seconds, mesh); },
        [&](double seconds, const char* folder) { return runEngine(seconds, folder, mesh); });
}
