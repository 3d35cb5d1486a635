// 30,000 particles in one system, run and written every frame with a step
// due (ageing, motion, births of the dead), against a floor: a plain loop
// doing the same arithmetic on a copy of the same particles, everything
// inlined. Prints CPU milliseconds a frame (medians of rounds), the ratio
// engine / floor (budget 1.5 ms and 1.5), and the allocations made while
// frames ran: pool runs alone, and whole frames of the engine's main loop
// drawing the system (must be 0; counted by the operator new below).
//
//   particle_pool_bench [frames per round] [rounds]
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "bench/support/counting_new.h"
#include "bench/support/cpu_time.h"
#include "core/engine.h"
#include "core/random.h"
#include "elements/particle.h"
#include "engine/command_entry.h"
#include "engine/main_loop.h"
#include "engine/startup.h"
#include "platform/platform.h"
#include "script/command.h"

namespace {

constexpr int total = 30000;

void send(Engine& e, const char* name, float index, float a = 0, float b = 0, float c = 0) {
    Command command;
    setCommand(command, CATEGORY_PARTICLE, name, index, {a, b, c});
    int32_t out = 0;
    runCommand(e, command, out);
}

void configure(Engine& e, float slot) {
    send(e, "total", slot, total);
    send(e, "volume", slot, 5, 5, 5);
    send(e, "radius", slot, 0.5f);
    send(e, "direct", slot, 0, 0.1f, 0);
    send(e, "accel", slot, 0, -0.01f, 0);
    send(e, "rgb1", slot, 1, 0.5f, 0.2f);
    send(e, "rgb2", slot, 0, 0, 0);
    send(e, "size", slot, 0.2f);
    send(e, "position", slot, 0, 0, 40);
    send(e, "active", slot, 1);
}

// The floor: the same run over the same records, in one plain loop.
struct Floor {
    std::vector<Particle> particles;
    std::vector<float> vertices, colours;
    float position[3], volume[3], direct[3], accel[3], colour1[4], colour2[4], radius;
    int life;
    uint32_t random;
};

void runFloor(Floor& f, const float r[3], const float u[3]) {
    const int n = static_cast<int>(f.particles.size());
    for (int i = 0; i < n; ++i) {
        Particle& q = f.particles[i];
        if (q.remaining == 0) {
            q.remaining = nextRandom(f.random) % f.life + 1;
            for (int k = 0; k < 4; ++k) {
                q.colour[k] = f.colour1[k];
                q.colourStep[k] = (f.colour2[k] - f.colour1[k]) / static_cast<float>(q.remaining);
            }
            for (int a = 0; a < 3; ++a) q.velocity[a] = 0;
            for (int a = 0; a < 3; ++a)
                q.position[a] =
                    static_cast<float>(nextRandom(f.random) % static_cast<int>(f.volume[a] + 1.0f)) +
                    f.position[a] - f.volume[a] * 0.5f;
            for (int a = 0; a < 3; ++a)
                q.jitter[a] = static_cast<float>(((nextRandom(f.random) % 100) / 50.0 - 1.0) * f.radius);
        } else {
            q.remaining -= 1;
            for (int a = 0; a < 3; ++a) {
                q.position[a] += q.jitter[a] + f.direct[a] + q.velocity[a];
                q.velocity[a] += f.accel[a];
            }
            for (int k = 0; k < 4; ++k) q.colour[k] += q.colourStep[k];
        }
        float* v = &f.vertices[12 * i];
        for (int a = 0; a < 3; ++a) {
            v[a] = q.position[a] - r[a] + u[a];
            v[3 + a] = q.position[a] + r[a] + u[a];
            v[6 + a] = q.position[a] + r[a] - u[a];
            v[9 + a] = q.position[a] - r[a] - u[a];
        }
        float* c = &f.colours[16 * i];
        for (int k = 0; k < 16; ++k) c[k] = q.colour[k & 3];
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 400;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    char pattern[] = "/tmp/tessark-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    if (!createEngine(pattern)) return 1;
    Engine& e = *engine;
    e.wantFps = 1000;
    platformSetSwapInterval(0);
    e.randomState = 7;
    const int slot = createParticleSystem(e, -1);
    configure(e, static_cast<float>(slot));
    cParticle& p = *e.particleSystems[slot];
    const float r[3] = {0.2f, 0, 0}, u[3] = {0, 0.2f, 0};
    while (p.liveCount < p.count) runParticlePool(e, p, r, u, POOL_RUN);
    // Past the first lifetimes, births and deaths run at their steady rate.
    for (int k = 0; k < 100; ++k) runParticlePool(e, p, r, u, POOL_STEP);

    Floor f;
    f.particles.assign(p.particles, p.particles + p.count);
    f.vertices.assign(12 * static_cast<size_t>(p.count), 0);
    f.colours.assign(16 * static_cast<size_t>(p.count), 0);
    for (int a = 0; a < 3; ++a) {
        f.position[a] = p.position[a];
        f.volume[a] = p.volume[a];
        f.direct[a] = p.direct[a];
        f.accel[a] = p.accel[a];
    }
    for (int k = 0; k < 4; ++k) {
        f.colour1[k] = p.colour1[k];
        f.colour2[k] = p.colour2[k];
    }
    f.radius = p.radius;
    f.life = p.life;
    f.random = e.randomState;

    std::vector<double> engineMs, floorMs;
    long poolAllocations = 0;
    for (int round = 0; round < rounds; ++round) {
        const long before = allocations.load();
        double t0 = threadCpuMs();
        for (int k = 0; k < frames; ++k) runParticlePool(e, p, r, u, POOL_STEP);
        const double ms = (threadCpuMs() - t0) / frames;
        poolAllocations += allocations.load() - before;
        engineMs.push_back(ms);
        t0 = threadCpuMs();
        for (int k = 0; k < frames; ++k) runFloor(f, r, u);
        floorMs.push_back((threadCpuMs() - t0) / frames);
        std::printf("round %d: engine %.3f ms, floor %.3f ms a frame\n", round + 1, engineMs.back(),
                    floorMs.back());
    }

    // Whole frames of the main loop drawing the system.
    while (e.running && e.framesRendered < 3) runMainLoopPass();
    const long before = allocations.load();
    const int first = e.framesRendered;
    while (e.running && e.framesRendered - first < 50) runMainLoopPass();
    const long frameAllocations = allocations.load() - before;

    const double em = median(engineMs), fm = median(floorMs);
    std::printf(
        "median CPU per frame for %d particles: engine %.3f ms (budget 1.5), floor %.3f ms, engine / floor = "
        "%.3f (budget 1.5)\n",
        total, em, fm, fm > 0 ? em / fm : 0.0);
    std::printf("allocations: %ld in %d pool runs, %ld in 50 engine frames drawing the system\n",
                poolAllocations, frames * rounds, frameAllocations);
    destroyEngine();
    std::filesystem::remove_all(pattern);
    return 0;
}
