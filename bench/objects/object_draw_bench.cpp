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
#include "bench/support/side_by_side.h"
#include "engine/engine.h"
#include "engine/frame.h"
#include "engine/input.h"
#include "engine/main_loop.h"
#include "models/mesh.h"
#include "models/object.h"
#include "platform/platform.h"
#include "resources/texture_bank.h"

namespace {

constexpr int gridX = 50, gridY = 100;  // quads: 2 * 50 * 100 = 10,000 triangles
constexpr int objectTotal = 100;

struct Mesh {
    std::vector<float> vertices, texCoords, normals;
    std::vector<uint16_t> indices;
};

// A wavy grid one unit across.
Mesh makeGrid() {
    Mesh m;
    for (int y = 0; y <= gridY; ++y)
        for (int x = 0; x <= gridX; ++x) {
            float u = static_cast<float>(x) / gridX, v = static_cast<float>(y) / gridY;
            m.vertices.insert(m.vertices.end(), {u - 0.5f, v - 0.5f, 0.05f * ((x + y) % 3)});
            m.texCoords.insert(m.texCoords.end(), {u, v});
            m.normals.insert(m.normals.end(), {0, 0, 1});
        }
    for (int y = 0; y < gridY; ++y)
        for (int x = 0; x < gridX; ++x) {
            auto i = static_cast<uint16_t>(y * (gridX + 1) + x);
            auto up = static_cast<uint16_t>(i + gridX + 1);
            m.indices.insert(m.indices.end(),
                             {i, static_cast<uint16_t>(i + 1), up, static_cast<uint16_t>(i + 1),
                              static_cast<uint16_t>(up + 1), up});
        }
    return m;
}

// Object k's place: a 10 x 10 wall in front of the camera.
void placeOf(int k, float p[3]) {
    p[0] = (k % 10 - 4.5f) * 1.1f;
    p[1] = (k / 10 - 4.5f) * 1.1f;
    p[2] = -14.0f;
}

std::vector<unsigned char> texturePixels() {
    std::vector<unsigned char> p(256 * 256 * 3);
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<unsigned char>((i * 7) ^ (i >> 9));
    return p;
}

void addObject(Engine& e, int slot, const Mesh& mesh, int texture) {
    auto* o = new cObject;
    o->engine = &e;
    o->surfaces = new Surface[1];
    o->surfaceCount = 1;
    Surface& s = o->surfaces[0];
    s.vertexCount = s.texCoordCount = static_cast<int32_t>(mesh.vertices.size() / 3);
    s.vertices = new float[mesh.vertices.size()];
    std::copy(mesh.vertices.begin(), mesh.vertices.end(), s.vertices);
    s.texCoords = new float[mesh.texCoords.size()];
    std::copy(mesh.texCoords.begin(), mesh.texCoords.end(), s.texCoords);
    s.normals = new float[mesh.normals.size()];
    s.materials = new Material[1];
    s.materialCount = 1;
    Material& m = s.materials[0];
    m.faceCount = static_cast<int32_t>(mesh.indices.size() / 3);
    m.indices = new uint16_t[mesh.indices.size()];
    std::copy(mesh.indices.begin(), mesh.indices.end(), m.indices);
    m.faceNormals = new float[mesh.indices.size()];
    for (float* c : {m.diffuse, m.ambient}) c[0] = c[1] = c[2] = c[3] = 1;
    m.baseTexture = static_cast<int16_t>(texture);
    computeNormals(e, *o);
    computeBounds(*o);
    placeOf(slot, o->position);
    updateMatrix(*o);
    o->active = true;
    e.objects[slot] = o;
    e.objectCount = slot + 1;
}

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
        for (int k = 0; k < objectTotal; ++k) {
            float p[3];
            placeOf(k, p);
            glLoadIdentity();
            glTranslatef(p[0], p[1], p[2]);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.indices.size()), GL_UNSIGNED_SHORT,
                           mesh.indices.data());
        }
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
