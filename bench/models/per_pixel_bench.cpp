// What object programs and per-pixel lighting cost, each against the same
// scene without them, in one process run:
//   programs   999 small objects, each with a vertex program (bound with
//              the light vector for every object), against none: the extra
//              CPU time of the submitting thread per object;
//   normal map one 20,000-triangle mesh lit per pixel (normal map, base
//              texture, light 0) against its plain textured pass: the
//              ratio of frame times.
// Each pair runs alternately for several rounds; medians are printed.
//
//   per_pixel_bench [seconds per run] [rounds]
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/cpu_time.h"
#include "bench/support/engine_frames.h"
#include "core/engine.h"
#include "elements/light.h"
#include "engine/main_loop.h"
#include "engine/startup.h"
#include "models/mesh.h"
#include "models/object.h"
#include "platform/platform.h"
#include "resources/programs.h"
#include "resources/texture_bank.h"

namespace {

// An n x n grid of quads of `size` units in the z = 0 plane, facing the
// camera, textured once across, in object slot `slot` at `position`.
cObject& addGrid(Engine& e, int slot, int n, float size, const float position[3], int texture) {
    // The object goes into the engine's table only once its arrays, bounds and matrix are ready.
    auto* o = new cObject;
    o->engine = &e;
    o->surfaces = new Surface[1];
    o->surfaceCount = 1;
    Surface& s = o->surfaces[0];
    // A row of n quads needs n + 1 vertices. Indices are 16 bits wide, so n may be at most 255
    // (256 * 256 vertices, last index 65535); n = 100 gives 10,201 vertices.
    const int side = n + 1;
    s.vertexCount = s.texCoordCount = side * side;
    s.vertices = new float[3 * s.vertexCount];
    s.texCoords = new float[2 * s.vertexCount];
    s.normals = new float[3 * s.vertexCount];
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int v = y * side + x;
            const float u = static_cast<float>(x) / n, w = static_cast<float>(y) / n;
            s.vertices[3 * v] = (u - 0.5f) * size;
            s.vertices[3 * v + 1] = (w - 0.5f) * size;
            s.vertices[3 * v + 2] = 0;
            s.texCoords[2 * v] = u;
            s.texCoords[2 * v + 1] = w;
        }
    s.materials = new Material[1];
    s.materialCount = 1;
    Material& m = s.materials[0];
    // Two triangles per quad: n = 100 gives 20,000 faces, n = 1 gives 2.
    m.faceCount = 2 * n * n;
    m.indices = new uint16_t[3 * m.faceCount];
    m.faceNormals = new float[3 * m.faceCount];
    uint16_t* i = m.indices;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Corners run counter-clockwise as seen from +z. For n = 1 they are 0, 1, 3, 2, giving
            // triangles 0 1 3 and 0 3 2.
            const auto a = static_cast<uint16_t>(y * side + x), b = static_cast<uint16_t>(a + 1),
                       c = static_cast<uint16_t>(a + side + 1), d = static_cast<uint16_t>(a + side);
            for (uint16_t k : {a, b, c, a, c, d}) *i++ = k;
        }
    for (float* c : {m.diffuse, m.ambient}) c[0] = c[1] = c[2] = c[3] = 1;
    m.baseTexture = static_cast<int16_t>(texture);
    // Nothing above writes the normal arrays, so this has to follow the finished vertices and
    // indices.
    computeNormals(e, *o);
    computeBounds(*o);
    std::copy(position, position + 3, o->position);
    updateMatrix(*o);
    o->active = true;
    e.objects[slot] = o;
    // The count stays one past the highest slot used, whatever order slots are filled in.
    e.objectCount = std::max(e.objectCount, slot + 1);
    return *o;
}

int patternTexture(Engine& e, bool normals) {
    std::vector<unsigned char> p(64 * 64 * 3);
    // For normals, each third byte (blue) is 255 while red and green stay within 96 to 159, near
    // the middle, so the vectors tilt only slightly from z. The first texel is 96, 109, 255.
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = normals ? static_cast<unsigned char>(i % 3 == 2 ? 255 : 96 + (i * 13) % 64)
                       : static_cast<unsigned char>((i * 7) ^ (i >> 7));
    return createBufferTexture(e, p.data(), 64, 64, GL_REPEAT);
}

// Light 0, on, at the camera.
void lightAtCamera(Engine& e) {
    const int slot = createLight(e, -1);
    if (slot < 0) return;
    cLight& light = *e.lights[slot];
    light.active = true;
    // Needs a current GL context, which is why scenes are built after createEngine.
    glEnable(light.glLight);
    setLightPosition(light, 0, 0, 0);
}

struct Figures {
    double fps, cpuMs;
    int triangles;
};

// Runs a scene made by `build` and measures it.
template <typename Build>
Figures runScene(const char* folder, double seconds, Build build) {
    // Zeros are also what a run returns when the engine cannot start.
    Figures f{0, 0, 0};
    if (!createEngine(folder)) return f;
    Engine& e = *engine;
    // Without this the display's refresh rate could cap the frame rate and hide the difference
    // between scenes.
    platformSetSwapInterval(0);
    build(e);
    while (e.running && e.framesRendered < 2) runMainLoopPass();
    // The frames drawn so far carry first-use costs, so the count and the CPU clock start after
    // them.
    const int frames = e.framesRendered;
    const double cpu0 = threadCpuMs();
    f.fps = measureEngineFps(seconds);
    // Divides by the frames of the measured stretch alone, so 300 ms over 150 frames gives 2 ms;
    // the floor of 1 avoids dividing by zero.
    f.cpuMs = (threadCpuMs() - cpu0) / std::max(1, e.framesRendered - frames);
    // Read before destroyEngine, since e refers to the engine itself.
    f.triangles = e.trianglesDrawn;
    destroyEngine();
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    // At least one round, so the medians have a value to work on.
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    // mkdtemp rewrites the X's in place, so this must be a writable array; afterwards it holds the
    // folder's name.
    char pattern[] = "/tmp/tessark-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string folder = pattern;
    // The temporary stream closes at the end of the statement, so the file is complete before an
    // engine loads it. The position-invariant option keeps the fixed-function transform, so the
    // program only passes colour and texture coordinates through.
    std::ofstream(folder + "/pass.vp") << "!!ARBvp1.0\nOPTION ARB_position_invariant;\n"
                                          "MOV result.color, vertex.color;\n"
                                          "MOV result.texcoord[0], vertex.texcoord[0];\nEND\n";

    const int objectTotal = 999, columns = 37;
    auto manyObjects = [&](bool programs) {
        // Captures by value, because the returned lambda outlives the programs parameter.
        return [=](Engine& e) {
            const int texture = patternTexture(e, false);
            const int32_t program = programs ? loadArbProgram(e, "pass") : -1;
            // Both variants are lit, so the light itself cancels out of the comparison.
            lightAtCamera(e);
            for (int k = 0; k < objectTotal; ++k) {
                // 37 columns by 27 rows make 999. Columns run from -18 to 18 and rows from -13 to
                // 13, so centres span x -45 to 45 and y -32.5 to 32.5, with gaps of 0.5 between
                // quads.
                const float at[3] = {(k % columns - columns / 2) * 2.5f, (k / columns - 13) * 2.5f, -70.0f};
                cObject& o = addGrid(e, k, 1, 2.0f, at, texture);
                if (program != -1) attachProgram(e, o.vertexProgram, PROGRAM_ARB_VERTEX, program);
            }
        };
    };
    auto bigMesh = [&](bool normalMapped) {
        return [=](Engine& e) {
            const int texture = patternTexture(e, false);
            lightAtCamera(e);
            const float at[3] = {0, 0, -6};
            cObject& o = addGrid(e, 0, 100, 6.0f, at, texture);
            if (normalMapped) {
                o.surfaces[0].materials[0].normalTexture = static_cast<int16_t>(patternTexture(e, true));
                o.normalMapped = true;
                // Comes after addGrid, which supplies the positions, texture coordinates and
                // normals.
                computeTangentSpace(e, o);
            }
        };
    };

    std::vector<double> withCpu, withoutCpu, normalFps, plainFps;
    for (int r = 0; r < rounds; ++r) {
        // Each run creates and destroys its own engine, and interleaving the variants spreads slow
        // changes in machine load over both sides.
        Figures without = runScene(pattern, seconds, manyObjects(false));
        Figures with = runScene(pattern, seconds, manyObjects(true));
        Figures plain = runScene(pattern, seconds, bigMesh(false));
        Figures normal = runScene(pattern, seconds, bigMesh(true));
        std::printf(
            "round %d: 999 objects %.2f / %.2f ms CPU a frame (program / none); 20k mesh %.1f / %.1f fps "
            "(normal-mapped / plain, %d / %d triangles counted)\n",
            r + 1, with.cpuMs, without.cpuMs, normal.fps, plain.fps, normal.triangles, plain.triangles);
        withCpu.push_back(with.cpuMs);
        withoutCpu.push_back(without.cpuMs);
        normalFps.push_back(normal.fps);
        plainFps.push_back(plain.fps);
    }
    std::filesystem::remove_all(pattern);
    // Milliseconds to microseconds, shared among the objects: medians of 2.999 and 2.000 ms give 1
    // us. Noise can make it negative.
    const double perObjectUs = (median(withCpu) - median(withoutCpu)) * 1000.0 / objectTotal;
    // Frame time is the inverse of fps, so the quotient is turned over: 120 fps plain and 80
    // normal-mapped give 1.5. 0 means no normal-mapped rate was measured.
    const double frameRatio = median(normalFps) > 0 ? median(plainFps) / median(normalFps) : 0;
    std::printf("median: program bind and light vector %.3f us per object (goal <= 1)\n", perObjectUs);
    std::printf("median: normal-mapped frame time / plain textured = %.3f (goal <= 1.5)\n", frameRatio);
    // The goals are only printed; missing them does not change the exit status.
    return 0;
}
