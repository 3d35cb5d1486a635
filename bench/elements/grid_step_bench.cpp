// One water step and one fluid step on a 128 x 128 grid surface, each with
// its normals, against a floor: a plain loop doing the same arithmetic on
// the same data, without lookups or checks.
//
//   water  stepWater: the binding checked, the springs of every interior
//          vertex, velocity and height of every vertex, the grid normals
//          (drops off);
//   fluid  updateFluid with a step due: the binding checked, the phase, four
//          driven sources, the wave equation, the heights written, the
//          normals.
//
// The floor loops take the grid size at run time, as the steps do. Engine
// steps and floor loops alternate on one engine; the figures are
// medians of thread CPU milliseconds a step, and step / floor. Budgets:
// 0.3 ms and 1.5 each. Allocations made by the engine's steps are counted
// by the operator new below (must be 0).
//
//   grid_step_bench [steps per round] [rounds]
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "bench/support/counting_new.h"
#include "bench/support/cpu_time.h"
#include "core/engine.h"
#include "dispatch/registry.h"
#include "elements/fluid.h"
#include "elements/water.h"
#include "models/object.h"

namespace {

constexpr int n = 128;
constexpr int count = n * n;

// A bumpy n x n grid in x and z, active, in object slot `slot`.
cObject& addGrid(Engine& e, int slot) {
    auto* o = new cObject;
    o->engine = &e;
    o->active = true;
    o->serial = ++e.objectSerials;
    o->surfaces = new Surface[1];
    o->surfaceCount = 1;
    Surface& s = o->surfaces[0];
    s.vertexCount = s.texCoordCount = count;
    s.vertices = new float[3 * count];
    s.normals = new float[3 * count]();
    s.texCoords = new float[2 * count]();
    for (int k = 0; k < count; ++k) {
        s.vertices[3 * k] = static_cast<float>(k % n);
        s.vertices[3 * k + 1] =
            std::sin(0.3f * static_cast<float>(k % n)) * std::cos(0.2f * static_cast<float>(k / n));
        s.vertices[3 * k + 2] = static_cast<float>(k / n);
    }
    e.objects[slot] = o;
    if (slot >= e.objectCount) e.objectCount = slot + 1;
    return *o;
}

// The grid normals, as a plain loop.
void floorNormals(int n, const float* v, float* normals) {
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int k = x + n * y;
            const float* l = v + 3 * (x > 0 ? k - 1 : k);
            const float* r = v + 3 * (x < n - 1 ? k + 1 : k);
            const float* u = v + 3 * (y > 0 ? k - n : k);
            const float* d = v + 3 * (y < n - 1 ? k + n : k);
            const float a0 = r[0] - l[0], a1 = r[1] - l[1], a2 = r[2] - l[2];
            const float b0 = d[0] - u[0], b1 = d[1] - u[1], b2 = d[2] - u[2];
            float c0 = a1 * b2 - a2 * b1, c1 = a2 * b0 - a0 * b2, c2 = a0 * b1 - a1 * b0;
            const float length = std::sqrt(c0 * c0 + c1 * c1 + c2 * c2);
            if (length != 0.0f) c0 /= length, c1 /= length, c2 /= length;
            normals[3 * k] = c0, normals[3 * k + 1] = c1, normals[3 * k + 2] = c2;
        }
}

void floorWater(int n, float* __restrict v, float* normals, float* __restrict velocity,
                float* __restrict force, float stiffness) {
    const int count = n * n;
    std::memset(force, 0, sizeof(float) * count);
    const float dw = 0.70710677f;
    for (int y = 1; y <= n - 2; ++y)
        for (int b = 1 + n * y; b <= n - 2 + n * y; ++b) {
            const float h = v[3 * b + 1];
            const float l = h - v[3 * (b - 1) + 1], u = h - v[3 * (b - n) + 1], r = h - v[3 * (b + 1) + 1],
                        d = h - v[3 * (b + n) + 1];
            const float ul = (h - v[3 * (b - n - 1) + 1]) * dw, ur = (h - v[3 * (b - n + 1) + 1]) * dw,
                        dl = (h - v[3 * (b + n - 1) + 1]) * dw, dr = (h - v[3 * (b + n + 1) + 1]) * dw;
            force[b] -= l + u + r + d + ul + ur + dl + dr;
            force[b - 1] += l, force[b - n] += u, force[b + 1] += r, force[b + n] += d;
            force[b - n - 1] += ul, force[b - n + 1] += ur, force[b + n - 1] += dl, force[b + n + 1] += dr;
        }
    for (int i = 0; i < count; ++i) {
        velocity[i] += force[i] * stiffness;
        float& h = v[3 * i + 1];
        h = h + velocity[i] - h / static_cast<float>(n);
    }
    floorNormals(n, v, normals);
}

void floorFluid(int n, float* v, float* normals, FluidCell* cells, float time, float waveTime,
                float waveWeight) {
    const int count = n * n;
    for (int k = 0; k < count; ++k)
        if (cells[k].source) cells[k].height = std::sin(cells[k].frequency * time) * cells[k].amplitude;
    const float gain = waveTime / waveWeight;
    for (int y = 1; y <= n - 2; ++y)
        for (int x = 1; x <= n - 2; ++x) {
            const int k = x + n * y;
            const float lap =
                (v[3 * (k + 1) + 1] + v[3 * (k - 1) + 1] + v[3 * (k - n) + 1] + v[3 * (k + n) + 1]) -
                4.0f * v[3 * k + 1];
            cells[k].velocity += lap * gain;
            cells[k].height += cells[k].velocity * waveTime;
        }
    for (int k = 0; k < count; ++k) v[3 * k + 1] = cells[k].height;
    floorNormals(n, v, normals);
}

struct Figures {
    std::vector<double> step, floor;
    long allocations = 0;
};

void report(const char* what, const Figures& f) {
    const double s = median(f.step), fl = median(f.floor);
    std::printf(
        "%-6s median step %.4f ms (budget 0.3), floor %.4f ms, step / floor = %.3f (budget 1.5), "
        "allocations in steps %ld (must be 0)\n",
        what, s, fl, fl > 0 ? s / fl : 0.0, f.allocations);
}

}  // namespace

int main(int argc, char** argv) {
    const int steps = std::max(2, argc > 1 ? std::atoi(argv[1]) : 200);
    const int rounds = std::max(1, argc > 2 ? std::atoi(argv[2]) : 5);
    auto e = std::make_unique<Engine>();
    e->clock = 1000;
    Surface& ws = addGrid(*e, 0).surfaces[0];
    Surface& fs = addGrid(*e, 1).surfaces[0];
    cWater& w = *e->waters[createWater(*e, 0)];
    w.active = true;
    w.dropMode = 9;  // no drops: the floor has none
    cFluide& f = *e->fluids[createFluid(*e, 1)];
    f.active = true;
    for (int k : {20 + n * 20, 100 + n * 30, 64 + n * 64, 10 + n * 110}) {
        f.cells[k].source = true;
        f.cells[k].amplitude = 2;
        f.cells[k].frequency = 30;
    }
    f.durationMs = 1 << 30;
    // A floor copy of each mesh and state.
    std::vector<float> wv(ws.vertices, ws.vertices + 3 * count), wn(3 * count), wvel(count), wforce(count);
    std::vector<float> fv(fs.vertices, fs.vertices + 3 * count), fn(3 * count);
    std::vector<FluidCell> cells(f.cells, f.cells + count);
    updateFluid(*e, f, PHASE_BY_CLOCK);  // schedules the first step

    Figures water, fluid;
    for (Figures* g : {&water, &fluid}) {
        g->step.reserve(static_cast<size_t>(steps) * rounds);
        g->floor.reserve(static_cast<size_t>(steps) * rounds);
    }
    for (int r = 0; r < rounds; ++r)
        for (int i = 0; i < steps; ++i) {
            e->clock += 10;
            long before = allocations.load();
            double t0 = threadCpuMs();
            stepWater(*e, w);
            water.step.push_back(threadCpuMs() - t0);
            water.allocations += allocations.load() - before;
            t0 = threadCpuMs();
            floorWater(w.gridSize, wv.data(), wn.data(), wvel.data(), wforce.data(), w.stiffness);
            water.floor.push_back(threadCpuMs() - t0);

            before = allocations.load();
            t0 = threadCpuMs();
            updateFluid(*e, f, PHASE_BY_CLOCK);
            fluid.step.push_back(threadCpuMs() - t0);
            fluid.allocations += allocations.load() - before;
            t0 = threadCpuMs();
            floorFluid(f.gridSize, fv.data(), fn.data(), cells.data(), f.time, f.waveTime, f.waveWeight);
            fluid.floor.push_back(threadCpuMs() - t0);
        }
    std::printf("%d x %d grid, %d steps x %d rounds; water and floor agree: %s, fluid and floor agree: %s\n",
                n, n, steps, rounds,
                std::memcmp(wv.data(), ws.vertices, sizeof(float) * 3 * count) == 0 ? "yes" : "no",
                std::memcmp(fv.data(), fs.vertices, sizeof(float) * 3 * count) == 0 ? "yes" : "no");
    report("water", water);
    report("fluid", fluid);
    removeAllElements(*e);
    return 0;
}
