// Stencil effects on 10,000-triangle spheres (100 slices, 51 stacks, one
// material group, corners shared):
//
//   adjacency   findNeighbours of the sphere against the pairwise rule it
//               replaces (every pair of triangles, every pair of edges);
//               goal: at most 20 ms;
//   silhouette  a shadow's volume rebuilt for 8 lights (display list
//               compiled), and the share of it spent outside the silhouette
//               trace itself, i.e. compiling the list; goal: at most 5 ms;
//   csg         a frame with one active CSG element of two spheres against
//               the same frame drawing both spheres plainly; goal: at most
//               4x (A is drawn three times and B four, mostly without
//               colour writes).
//
// Figures are medians in milliseconds; GL timings end with glFinish.
//
//   stencil_effects_bench [runs]
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench/support/cpu_time.h"
#include "bench/support/gl_time.h"
#include "core/engine.h"
#include "dispatch/dispatcher.h"
#include "effects/csg.h"
#include "effects/shadow.h"
#include "elements/light.h"
#include "engine/frame.h"
#include "engine/startup.h"
#include "models/adjacency.h"
#include "models/mesh.h"
#include "models/object.h"
#include "platform/platform.h"
#include "script/command.h"

namespace {

constexpr int slices = 100, stacks = 51;

// A closed sphere of `radius`, triangles wound counter-clockwise seen from
// outside: two poles and stacks - 1 rings of `slices` corners.
cObject* makeSphere(Engine& e, float radius) {
    auto* o = new cObject;
    o->engine = &e;
    o->surfaces = new Surface[1];
    o->surfaceCount = 1;
    Surface& s = o->surfaces[0];
    const int rings = stacks - 1;
    s.vertexCount = s.texCoordCount = 2 + rings * slices;
    s.vertices = new float[3 * s.vertexCount];
    s.normals = new float[3 * s.vertexCount]();
    s.texCoords = new float[2 * s.vertexCount]();
    auto put = [&](int v, float x, float y, float z) {
        s.vertices[3 * v] = x * radius;
        s.vertices[3 * v + 1] = y * radius;
        s.vertices[3 * v + 2] = z * radius;
    };
    put(0, 0, 1, 0);
    put(1, 0, -1, 0);
    for (int r = 0; r < rings; ++r)
        for (int k = 0; k < slices; ++k) {
            const float theta = 3.14159265f * static_cast<float>(r + 1) / stacks;
            const float phi = 6.2831853f * static_cast<float>(k) / slices;
            put(2 + r * slices + k, std::sin(theta) * std::cos(phi), std::cos(theta),
                std::sin(theta) * std::sin(phi));
        }
    std::vector<uint16_t> idx;
    auto at = [](int r, int k) { return static_cast<uint16_t>(2 + r * slices + (k % slices)); };
    for (int k = 0; k < slices; ++k) {
        idx.insert(idx.end(), {0, at(0, k + 1), at(0, k)});
        idx.insert(idx.end(), {1, at(rings - 1, k), at(rings - 1, k + 1)});
        for (int r = 0; r + 1 < rings; ++r)
            idx.insert(idx.end(),
                       {at(r, k), at(r, k + 1), at(r + 1, k + 1), at(r, k), at(r + 1, k + 1), at(r + 1, k)});
    }
    // Wind every triangle outward.
    for (size_t t = 0; t < idx.size(); t += 3) {
        const float* a = s.vertices + 3 * idx[t];
        const float* b = s.vertices + 3 * idx[t + 1];
        const float* c = s.vertices + 3 * idx[t + 2];
        float u[3], v[3];
        for (int i = 0; i < 3; ++i) {
            u[i] = b[i] - a[i];
            v[i] = c[i] - a[i];
        }
        const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        if (n[0] * (a[0] + b[0] + c[0]) + n[1] * (a[1] + b[1] + c[1]) + n[2] * (a[2] + b[2] + c[2]) < 0)
            std::swap(idx[t + 1], idx[t + 2]);
    }
    s.materials = new Material[1];
    s.materialCount = 1;
    Material& m = s.materials[0];
    m.faceCount = static_cast<int32_t>(idx.size() / 3);
    m.indices = new uint16_t[idx.size()];
    std::copy(idx.begin(), idx.end(), m.indices);
    m.faceNormals = new float[idx.size()]();
    for (float* c : {m.diffuse, m.ambient}) c[0] = c[1] = c[2] = c[3] = 1;
    computeNormals(e, *o);
    computeBounds(*o);
    updateMatrix(*o);
    o->active = true;
    return o;
}

// The rule findNeighbours replaces: every pair of triangles, every pair of edges.
void pairwise(const Material& m, const float* p, std::vector<TriangleAdjacency>& out) {
    out.assign(m.faceCount, TriangleAdjacency{{-1, -1, -1}, 0});
    auto same = [&](int a, int b) {
        return p[3 * a] == p[3 * b] && p[3 * a + 1] == p[3 * b + 1] && p[3 * a + 2] == p[3 * b + 2];
    };
    for (int k = 0; k < m.faceCount; ++k)
        for (int j = k + 1; j < m.faceCount; ++j)
            for (int o = 0; o < 3; ++o)
                for (int w = 0; w < 3; ++w) {
                    const int a1 = m.indices[3 * k + o], a2 = m.indices[3 * k + (o + 1) % 3];
                    const int b1 = m.indices[3 * j + w], b2 = m.indices[3 * j + (w + 1) % 3];
                    if ((same(a1, b1) && same(a2, b2)) || (same(a1, b2) && same(a2, b1))) {
                        out[k].neighbour[o] = j;
                        out[j].neighbour[w] = k;
                    }
                }
}

void noQuad(void*, const float[4][3]) {}

void send(Engine& e, uint8_t category, const char* name, float index, std::initializer_list<float> args) {
    Command c;
    setCommand(c, category, name, index, args);
    int32_t out = 0;
    dispatchCommand(e, c, out);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    char pattern[] = "/tmp/tessark-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    if (!createEngine(pattern)) return 1;
    Engine& e = *engine;
    platformSetSwapInterval(0);

    cObject* a = makeSphere(e, 2);
    cObject* b = makeSphere(e, 2);
    e.objects[0] = a;
    e.objects[1] = b;
    e.objectCount = 2;
    a->position[2] = -15;
    b->position[0] = 1.5f;
    b->position[2] = -14;
    updateMatrix(*a);
    updateMatrix(*b);
    const Material& mat = a->surfaces[0].materials[0];
    const float* positions = a->surfaces[0].vertices;

    // Adjacency: the hash against the pairwise rule, once each (the rule
    // takes seconds), the hash also as a median.
    std::vector<TriangleAdjacency> hashed(mat.faceCount), reference;
    const double hashMs =
        timeDraw(runs, [&] { findNeighbours(mat, positions, a->surfaces[0].vertexCount, hashed.data()); });
    double t0 = threadCpuMs();
    pairwise(mat, positions, reference);
    const double pairMs = threadCpuMs() - t0;
    bool agree = true;
    for (int t = 0; t < mat.faceCount; ++t)
        for (int k = 0; k < 3; ++k) agree = agree && hashed[t].neighbour[k] == reference[t].neighbour[k];
    std::printf(
        "adjacency of %d triangles: hash %.3f ms, pairwise %.1f ms (pairwise / hash = %.0fx), %s; goal <= 20 "
        "ms\n",
        mat.faceCount, hashMs, pairMs, pairMs / hashMs, agree ? "same table" : "TABLES DIFFER");

    // Silhouette: 8 lights around the sphere, one shadow of it.
    for (int l = 0; l < lightCapacity; ++l) {
        createLight(e, -1);
        const float angle = 0.785398f * static_cast<float>(l);
        send(e, CATEGORY_LIGHT, "position", static_cast<float>(l),
             {20 * std::cos(angle), 10, 15 + 20 * std::sin(angle)});
        send(e, CATEGORY_LIGHT, "active", static_cast<float>(l), {1});
    }
    const int shadow = createShadow(e, 0, -1);
    send(e, CATEGORY_SHADOW, "active", static_cast<float>(shadow), {1});
    cShadow& s = *e.shadows[shadow];
    const int quads = traceSilhouette(e, s, noQuad, nullptr);
    const double traceMs = timeDraw(runs, [&] { traceSilhouette(e, s, noQuad, nullptr); });
    const double buildMs = timeDraw(runs, [&] { buildShadowVolume(e, s); });
    std::printf(
        "silhouette for 8 lights (%d quads): rebuild %.3f ms, trace alone %.3f ms, compiling the list "
        "%.0f%%; goal <= 5 ms\n",
        quads, buildMs, traceMs, buildMs > 0 ? 100 * (buildMs - traceMs) / buildMs : 0.0);
    send(e, CATEGORY_DELETE, "cShadow", static_cast<float>(shadow), {});
    for (int l = 0; l < lightCapacity; ++l) deleteLight(e, l);

    // CSG: whole frames (clear and scene pass) with the element active
    // against both spheres drawn plainly; rounds alternate.
    const int csg = createCsg(e, 0, 1);
    cCSG& element = *e.csgElements[csg];
    auto frame = [&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        frameDraw();
    };
    std::vector<double> plain, combined;
    for (int round = 0; round < 3; ++round) {
        element.active = false;
        a->csgOwned = b->csgOwned = false;
        b->active = true;
        plain.push_back(timeDraw(runs, frame));
        send(e, CATEGORY_CSG, "active", static_cast<float>(csg), {});
        combined.push_back(timeDraw(runs, frame));
    }
    const double plainMs = median(plain), csgMs = median(combined);
    std::printf("frame: spheres plainly %.3f ms, one CSG element of them %.3f ms (%.2fx); goal <= 4x\n",
                plainMs, csgMs, csgMs / plainMs);

    destroyEngine();
    std::filesystem::remove_all(pattern);
    return 0;
}
