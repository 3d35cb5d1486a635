// One scale step of an object animator on a 20,000-triangle mesh (a 100 x
// 100 grid, 10,201 vertices, one material).
//
//   step   stepDeform with the scale effect alone: the bound check, the
//          vertices multiplied, bounds, matrix, face and vertex normals
//          through the animator's scratch;
//   floor  a plain loop doing the same arithmetic on the same mesh:
//          multiply, truncated bounds, matrix, face normals, vertex normals
//          averaged through a counter array made once.
//
// The factor alternates between 2 and 0.5, so the mesh stays as it is.
// Steps and floor loops alternate; the figures are medians in milliseconds
// a step, and step / floor. Budgets: 1 ms and 1.3.
//
//   deform_scale_bench [steps per round] [rounds]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/support/cpu_time.h"
#include "core/engine.h"
#include "core/numbers.h"
#include "dispatch/registry.h"
#include "elements/deform.h"
#include "models/mesh.h"
#include "models/object.h"

namespace {

constexpr int gridSize = 100;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// A bumpy grid in x and z, as a model reader would leave it.
cObject* makeGrid(const Engine& e) {
    auto* o = new cObject;
    o->active = true;
    o->surfaces = new Surface[1];
    o->surfaceCount = 1;
    Surface& s = o->surfaces[0];
    const int n = gridSize;
    s.vertexCount = (n + 1) * (n + 1);
    s.vertices = new float[3 * s.vertexCount];
    s.normals = new float[3 * s.vertexCount]();
    s.texCoordCount = s.vertexCount;
    s.texCoords = new float[2 * s.vertexCount]();
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) {
            float* v = s.vertices + 3 * (z * (n + 1) + x);
            v[0] = static_cast<float>(x) - 0.5f * n;
            v[1] = std::sin(0.3f * x) * std::cos(0.2f * z);
            v[2] = static_cast<float>(z) - 0.5f * n;
        }
    s.materialCount = 1;
    s.materials = new Material[1];
    Material& m = s.materials[0];
    m.faceCount = 2 * n * n;
    m.indices = new uint16_t[3 * m.faceCount];
    m.faceNormals = new float[3 * m.faceCount]();
    uint16_t* idx = m.indices;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const auto v = static_cast<uint16_t>(z * (n + 1) + x);
            const uint16_t quad[6] = {v, static_cast<uint16_t>(v + n + 1), static_cast<uint16_t>(v + n + 2),
                                      v, static_cast<uint16_t>(v + n + 2), static_cast<uint16_t>(v + 1)};
            idx = std::copy(quad, quad + 6, idx);
        }
    computeBounds(*o);
    updateMatrix(*o);
    computeNormals(e, *o);
    return o;
}

struct Vec {
    float x, y, z;
};

// The same arithmetic as a scale step, without its checks.
void floorStep(cObject& o, float factor, int32_t* uses) {
    Surface& s = o.surfaces[0];
    float* v = s.vertices;
    for (int k = 0; k < 3 * s.vertexCount; ++k) v[k] *= factor;
    float lo[3] = {65535, 65535, 65535}, hi[3] = {-65535, -65535, -65535};
    for (int k = 0; k < s.vertexCount; ++k)
        for (int a = 0; a < 3; ++a) {
            const float c = static_cast<float>(truncToInt(v[3 * k + a]));
            lo[a] = std::min(lo[a], c);
            hi[a] = std::max(hi[a], c);
        }
    for (int c = 0; c < 8; ++c)
        for (int a = 0; a < 3; ++a) o.localBox[c][a] = s.localBox[c][a] = (c >> a) & 1 ? hi[a] : lo[a];
    updateMatrix(o);
    std::memset(s.normals, 0, sizeof(float) * 3 * s.vertexCount);
    std::memset(uses, 0, sizeof(int32_t) * s.vertexCount);
    const Material& m = s.materials[0];
    for (int f = 0; f < m.faceCount; ++f) {
        const uint16_t* i = m.indices + 3 * f;
        const Vec a{v[3 * i[0]], v[3 * i[0] + 1], v[3 * i[0] + 2]};
        const Vec e1{v[3 * i[1]] - a.x, v[3 * i[1] + 1] - a.y, v[3 * i[1] + 2] - a.z};
        const Vec e2{v[3 * i[2]] - a.x, v[3 * i[2] + 1] - a.y, v[3 * i[2] + 2] - a.z};
        Vec n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
        const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (len != 0) n = {n.x / len, n.y / len, n.z / len};
        float* fn = m.faceNormals + 3 * f;
        fn[0] = n.x, fn[1] = n.y, fn[2] = n.z;
        for (int c = 0; c < 3; ++c) {
            float* vn = s.normals + 3 * i[c];
            vn[0] += n.x, vn[1] += n.y, vn[2] += n.z;
            ++uses[i[c]];
        }
    }
    for (int k = 0; k < s.vertexCount; ++k)
        if (uses[k] > 0)
            for (int a = 0; a < 3; ++a) s.normals[3 * k + a] /= static_cast<float>(uses[k]);
    o.update = true;
}

}  // namespace

int main(int argc, char** argv) {
    const int steps = std::max(2, argc > 1 ? std::atoi(argv[1]) : 200);
    const int rounds = std::max(1, argc > 2 ? std::atoi(argv[2]) : 5);
    auto e = std::make_unique<Engine>();
    cObject* o = makeGrid(*e);
    o->engine = e.get();
    e->objects[0] = o;
    e->objectCount = 1;
    cDeform& d = *e->deforms[createDeform(*e, 0)];
    d.active = true;
    d.scaling = true;
    std::vector<int32_t> uses(static_cast<size_t>(o->surfaces[0].vertexCount));
    std::vector<double> stepMs, floorMs;
    for (int r = 0; r < rounds; ++r)
        for (int n = 0; n < steps; ++n) {
            const float factor = n % 2 ? 0.5f : 2.0f;
            for (float& f : d.scaleFactor) f = factor;
            e->clock += 10;
            auto t0 = Clock::now();
            stepDeform(*e, d);
            stepMs.push_back(msSince(t0));
            t0 = Clock::now();
            floorStep(*o, factor, uses.data());
            floorMs.push_back(msSince(t0));
        }
    const double s = median(stepMs), f = median(floorMs);
    std::printf("scale step on %d triangles, %d steps x %d rounds, mesh x extent now %.1f\n",
                o->surfaces[0].materials[0].faceCount, steps, rounds, o->surfaces[0].vertices[0]);
    std::printf("median step %.4f ms (budget 1), floor %.4f ms, step / floor = %.3f (budget 1.3)\n", s, f,
                f > 0 ? s / f : 0.0);
    removeAllElements(*e);
    return 0;
}
