// Frames per second of scenes of many small objects (cubes of 12 triangles,
// one textured material), side by side with the floor: a bare SDL2 + OpenGL
// program that draws the same arrays with the same state, one translation
// per object and one glDrawElements per cube. It measures what the engine
// spends per object and per surface beyond the draw itself.
//
// Under llvmpipe the rasterizer threads, not the thread that submits the
// draws, bound the frame rate of such scenes. So each run also takes the CPU
// time of the submitting thread per frame, where the costs per object show
// undiluted, and the medians of both sides are compared too.
//
// The object table holds 999 objects, so two scenes are run:
//   objects   999 objects of one cube each (the cost per object);
//   surfaces  10,000 cubes as 500 objects of 20 surfaces (the cost per surface).
// Each scene runs both sides alternately, several rounds, in one process
// run, and prints the medians and their ratio. Lighting is off on both sides.
//
//   many_objects_bench [seconds per run] [rounds]
#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <vector>

#include "bench/support/cpu_time.h"
#include "bench/support/engine_frames.h"
#include "bench/support/floor_window.h"
#include "bench/support/side_by_side.h"
#include "core/engine.h"
#include "engine/main_loop.h"
#include "engine/startup.h"
#include "models/mesh.h"
#include "models/object.h"
#include "platform/platform.h"
#include "resources/texture_bank.h"

namespace {

// A scene: `objectTotal` objects of `cubesPerObject` cubes each, the cubes
// laid out row by row on a grid of `columns` at `spacing` units, in front of
// the camera.
struct Scene {
    const char* name;
    int objectTotal, cubesPerObject, columns;
    float spacing, edge;
};

// One cube's arrays: 24 corners (4 per face, so each face has its own
// texture coordinates) and 36 indices, outward faces counter-clockwise.
constexpr int cornerTotal = 24;
struct Cube {
    float vertices[cornerTotal * 3], texCoords[cornerTotal * 2], normals[cornerTotal * 3];
};

// Two triangles per face: corners 0 1 2 and 0 2 3 of its four.
constexpr std::array<uint16_t, 36> makeCubeIndices() {
    constexpr int corners[6] = {0, 1, 2, 0, 2, 3};
    std::array<uint16_t, 36> indices{};
    for (int f = 0; f < 6; ++f)
        for (int i = 0; i < 6; ++i) indices[6 * f + i] = static_cast<uint16_t>(4 * f + corners[i]);
    return indices;
}
constexpr std::array<uint16_t, 36> cubeIndices = makeCubeIndices();

// Submitting-thread CPU milliseconds per frame of each run, in run order.
struct CpuFigures {
    std::vector<double> floor, engine;
};

// Cube k of the scene: its centre on the grid.
void centreOf(const Scene& s, int k, float c[3]) {
    const int total = s.objectTotal * s.cubesPerObject, rows = (total + s.columns - 1) / s.columns;
    c[0] = (static_cast<float>(k % s.columns) - 0.5f * static_cast<float>(s.columns - 1)) * s.spacing;
    c[1] = (static_cast<float>(k / s.columns) - 0.5f * static_cast<float>(rows - 1)) * s.spacing;
    c[2] = -60.0f;
}

// Cube k's arrays relative to `origin` (its object's position).
Cube makeCube(const Scene& s, int k, const float origin[3]) {
    // Per face: the outward axis, then two in-face axes whose cross product
    // is the outward one, so the corners run counter-clockwise from outside.
    static const int faces[6][3][3] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    static const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    float c[3];
    centreOf(s, k, c);
    const float h = 0.5f * s.edge;
    Cube cube;
    for (int f = 0; f < 6; ++f)
        for (int v = 0; v < 4; ++v) {
            const int i = 4 * f + v;
            for (int a = 0; a < 3; ++a) {
                const float p = static_cast<float>(faces[f][0][a]) +
                                corners[v][0] * static_cast<float>(faces[f][1][a]) +
                                corners[v][1] * static_cast<float>(faces[f][2][a]);
                cube.vertices[3 * i + a] = c[a] - origin[a] + h * p;
                cube.normals[3 * i + a] = static_cast<float>(faces[f][0][a]);
            }
            cube.texCoords[2 * i] = 0.5f * (corners[v][0] + 1);
            cube.texCoords[2 * i + 1] = 0.5f * (corners[v][1] + 1);
        }
    return cube;
}

std::vector<unsigned char> texturePixels() {
    std::vector<unsigned char> p(64 * 64 * 3);
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<unsigned char>((i * 7) ^ (i >> 7));
    return p;
}

void addObject(Engine& e, const Scene& s, int slot, int texture) {
    auto* o = new cObject;
    o->engine = &e;
    centreOf(s, slot * s.cubesPerObject, o->position);
    o->surfaces = new Surface[s.cubesPerObject];
    o->surfaceCount = s.cubesPerObject;
    for (int k = 0; k < s.cubesPerObject; ++k) {
        const Cube cube = makeCube(s, slot * s.cubesPerObject + k, o->position);
        Surface& f = o->surfaces[k];
        f.vertexCount = f.texCoordCount = cornerTotal;
        f.vertices = new float[std::size(cube.vertices)];
        std::copy(std::begin(cube.vertices), std::end(cube.vertices), f.vertices);
        f.texCoords = new float[std::size(cube.texCoords)];
        std::copy(std::begin(cube.texCoords), std::end(cube.texCoords), f.texCoords);
        f.normals = new float[std::size(cube.normals)];
        f.materials = new Material[1];
        f.materialCount = 1;
        Material& m = f.materials[0];
        m.faceCount = static_cast<int32_t>(cubeIndices.size() / 3);
        m.indices = new uint16_t[cubeIndices.size()];
        std::copy(cubeIndices.begin(), cubeIndices.end(), m.indices);
        m.faceNormals = new float[cubeIndices.size()];
        for (float* c : {m.diffuse, m.ambient}) c[0] = c[1] = c[2] = c[3] = 1;
        m.baseTexture = static_cast<int16_t>(texture);
    }
    computeNormals(e, *o);
    computeBounds(*o);
    updateMatrix(*o);
    o->active = true;
    e.objects[slot] = o;
    e.objectCount = slot + 1;
}

double runEngine(const Scene& s, double seconds, const char* dataFolder, CpuFigures& cpu) {
    if (!createEngine(dataFolder)) return 0;
    Engine& e = *engine;
    platformSetSwapInterval(0);
    std::vector<unsigned char> pixels = texturePixels();
    const int texture = createBufferTexture(e, pixels.data(), 64, 64, GL_REPEAT);
    for (int k = 0; k < s.objectTotal; ++k) addObject(e, s, k, texture);
    // The first frames compile the rasterizer's shaders on this thread.
    while (e.running && e.framesRendered < 2) runMainLoopPass();
    const int frames = e.framesRendered;
    const double cpu0 = threadCpuMs();
    const double fps = measureEngineFps(seconds);
    const double ms = (threadCpuMs() - cpu0) / std::max(1, e.framesRendered - frames);
    cpu.engine.push_back(ms);
    std::printf("  engine drew %d triangles a frame, %.2f ms CPU a frame\n", e.trianglesDrawn, ms);
    destroyEngine();
    return fps;
}

double runFloor(const Scene& s, double seconds, CpuFigures& cpu) {
    // Each cube has arrays of its own, as each engine surface has.
    std::vector<Cube> cubes;
    std::vector<float> origins;
    for (int o = 0; o < s.objectTotal; ++o) {
        float origin[3];
        centreOf(s, o * s.cubesPerObject, origin);
        origins.insert(origins.end(), origin, origin + 3);
        for (int k = 0; k < s.cubesPerObject; ++k)
            cubes.push_back(makeCube(s, o * s.cubesPerObject + k, origin));
    }
    SDL_GLContext c = nullptr;
    SDL_Window* w = openFloorWindow(&c);
    if (!w) return 0;
    std::vector<unsigned char> pixels = texturePixels();
    GLuint tex = setUpFloorState(pixels.data(), 64);
    int frames = -1;
    Uint32 t0 = 0, t1 = 0, limit = static_cast<Uint32>(seconds * 1000);
    SDL_Event ev;
    double cpu0 = 0;
    while (frames < 0 || t1 - t0 < limit || frames < 5) {
        while (SDL_PollEvent(&ev)) {
        }
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        for (int o = 0; o < s.objectTotal; ++o) {
            glLoadIdentity();
            glTranslatef(origins[3 * o], origins[3 * o + 1], origins[3 * o + 2]);
            for (int k = 0; k < s.cubesPerObject; ++k) {
                const Cube& cube = cubes[o * s.cubesPerObject + k];
                glVertexPointer(3, GL_FLOAT, 0, cube.vertices);
                glTexCoordPointer(2, GL_FLOAT, 0, cube.texCoords);
                glNormalPointer(GL_FLOAT, 0, cube.normals);
                glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cubeIndices.size()), GL_UNSIGNED_SHORT,
                               cubeIndices.data());
            }
        }
        SDL_GL_SwapWindow(w);
        glFinish();
        t1 = SDL_GetTicks();
        if (++frames == 0) {
            t0 = t1;
            cpu0 = threadCpuMs();
        }
    }
    const double fps = frames * 1000.0 / (t1 - t0);
    const double ms = (threadCpuMs() - cpu0) / frames;
    cpu.floor.push_back(ms);
    std::printf("  floor: %.2f ms CPU a frame\n", ms);
    glDeleteTextures(1, &tex);
    SDL_GL_DeleteContext(c);
    SDL_DestroyWindow(w);
    return fps;
}

}  // namespace

int main(int argc, char** argv) {
    const Scene scenes[] = {
        {"objects: 999 objects of one cube", 999, 1, 37, 2.5f, 0.8f},
        {"surfaces: 10,000 cubes as 500 objects of 20 surfaces", 500, 20, 125, 0.8f, 0.4f},
    };
    int status = 0;
    for (const Scene& s : scenes) {
        std::printf("%s\n", s.name);
        CpuFigures cpu;
        status |= compareSideBySide(
            argc, argv, 3.0, [&](double seconds) { return runFloor(s, seconds, cpu); },
            [&](double seconds, const char* folder) { return runEngine(s, seconds, folder, cpu); });
        const double f = median(cpu.floor), e = median(cpu.engine);
        std::printf("median CPU a frame: floor %.2f ms, engine %.2f ms, floor / engine = %.3f\n", f, e,
                    e > 0 ? f / e : 0.0);
    }
    return status;
}
