// Eight lights bound to eight of 999 lit cubes, all in view.
//
//   placement  the lights' pass alone (placeLights), timed call by call
//              while the eight cubes move between calls: milliseconds a
//              frame, against a budget of 0.05 ms;
//   frames     whole frames of the engine's own main loop with the eight
//              cubes moving (every frame a new position, as a "position"
//              command gives) and with them still: wall-clock and
//              submitting-thread CPU milliseconds a frame, medians of
//              alternating rounds, and moving / still (budget 1.1).
//
// A moving light marks the scene changed, so every object is tested against
// the frustum again in that frame; the frame ratio shows what that costs.
//
//   light_placement_bench [seconds per run] [rounds]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/cpu_time.h"
#include "core/engine.h"
#include "elements/light.h"
#include "engine/command_entry.h"
#include "engine/main_loop.h"
#include "engine/startup.h"
#include "models/object.h"
#include "platform/platform.h"
#include "script/command.h"

namespace {

constexpr int cubeTotal = objectCapacity;
constexpr int columns = 37;
constexpr float spacing = 2.5f;

// A unit cube, outward faces counter-clockwise, without a material library.
const char* cubeObj =
    "v -0.4 -0.4 -0.4\nv 0.4 -0.4 -0.4\nv 0.4 0.4 -0.4\nv -0.4 0.4 -0.4\n"
    "v -0.4 -0.4 0.4\nv 0.4 -0.4 0.4\nv 0.4 0.4 0.4\nv -0.4 0.4 0.4\n"
    "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 3 4 8 7\nf 2 3 7 6\nf 1 5 8 4\n";

void send(Engine& e, uint8_t category, const char* name, float index, float a = 0, float b = 0, float c = 0) {
    Command command;
    setCommand(command, category, name, index, {a, b, c});
    int32_t out = 0;
    runCommand(e, command, out);
}

// The cubes on a grid sixty units in front of the camera, white and lit,
// and eight white lights bound to cubes spread over the grid.
bool buildScene(Engine& e) {
    const int rows = (cubeTotal + columns - 1) / columns;
    for (int k = 0; k < cubeTotal; ++k) {
        if (createObject(e, "cube") != k) return false;
        const float x = (static_cast<float>(k % columns) - 0.5f * (columns - 1)) * spacing;
        const float y = (static_cast<float>(k / columns) - 0.5f * static_cast<float>(rows - 1)) * spacing;
        const float i = static_cast<float>(k);
        send(e, CATEGORY_OBJECT, "position", i, x, y, 60);
        send(e, CATEGORY_OBJECT, "diffuse", i, 1, 1, 1);
        send(e, CATEGORY_OBJECT, "lighted", i, 1);
        send(e, CATEGORY_OBJECT, "active", i, 1);
    }
    for (int l = 0; l < lightCapacity; ++l) {
        if (createLight(e, l * (cubeTotal / lightCapacity)) != l) return false;
        send(e, CATEGORY_LIGHT, "diffuse", static_cast<float>(l), 0.3f, 0.3f, 0.3f);
        send(e, CATEGORY_LIGHT, "ambient", static_cast<float>(l), 0.05f, 0.05f, 0.05f);
        send(e, CATEGORY_LIGHT, "active", static_cast<float>(l), 1);
    }
    return true;
}

// Moves the eight followed cubes a little, each to a new place at every step.
void moveFollowed(Engine& e, int step) {
    for (int l = 0; l < lightCapacity; ++l) {
        cObject& o = *e.objects[e.lights[l]->objectIndex];
        o.position[2] = -60.0f + std::sin(0.05f * static_cast<float>(step + l));
        updateMatrix(o);
        o.update = true;
    }
}

// Milliseconds a call of the lights' pass takes, the cubes moving.
double placementMs(Engine& e, int calls) {
    using Clock = std::chrono::steady_clock;
    Clock::duration total{};
    for (int step = 0; step < calls; ++step) {
        moveFollowed(e, step);
        const auto t0 = Clock::now();
        placeLights(e);
        total += Clock::now() - t0;
    }
    return std::chrono::duration<double, std::milli>(total).count() / calls;
}

struct FrameFigures {
    double wallMs, cpuMs;
    int frames;
};

FrameFigures runFrames(Engine& e, double seconds, bool moving) {
    const int first = e.framesRendered;
    const double cpu0 = threadCpuMs();
    const uint32_t t0 = platformTicks(), limit = static_cast<uint32_t>(seconds * 1000);
    int step = 0;
    while (e.running && (platformTicks() - t0 < limit || e.framesRendered - first < 5)) {
        const int before = e.framesRendered;
        if (moving) moveFollowed(e, step);
        while (e.running && e.framesRendered == before) runMainLoopPass();
        ++step;
    }
    const int frames = std::max(1, e.framesRendered - first);
    return {static_cast<double>(platformTicks() - t0) / frames, (threadCpuMs() - cpu0) / frames, frames};
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const int rounds = std::max(1, argc > 2 ? std::atoi(argv[2]) : 3);
    char pattern[] = "/tmp/tessark-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    std::ofstream(std::string(pattern) + "/cube.obj") << cubeObj;
    if (!createEngine(pattern)) return 1;
    Engine& e = *engine;
    e.wantFps = 1000;
    platformSetSwapInterval(0);
    if (!buildScene(e)) {
        std::printf("the scene could not be built\n");
        destroyEngine();
        return 1;
    }
    // The first frames test every cube against the frustum and compile the
    // rasterizer's shaders.
    while (e.running && e.framesRendered < 3) runMainLoopPass();

    std::vector<double> placement, stillWall, movingWall, stillCpu, movingCpu;
    for (int r = 0; r < rounds; ++r) {
        placement.push_back(placementMs(e, 20000));
        const FrameFigures still = runFrames(e, seconds, false);
        const FrameFigures moving = runFrames(e, seconds, true);
        stillWall.push_back(still.wallMs);
        stillCpu.push_back(still.cpuMs);
        movingWall.push_back(moving.wallMs);
        movingCpu.push_back(moving.cpuMs);
        std::printf(
            "round %d: placement %.4f ms; still %.2f ms (%.2f CPU, %d frames); "
            "moving %.2f ms (%.2f CPU, %d frames)\n",
            r + 1, placement.back(), still.wallMs, still.cpuMs, still.frames, moving.wallMs, moving.cpuMs,
            moving.frames);
    }
    const double p = median(placement), sw = median(stillWall), mw = median(movingWall),
                 sc = median(stillCpu), mc = median(movingCpu);
    std::printf("median placement of 8 bound lights: %.4f ms a frame, placement / 0.05 ms budget = %.3f\n", p,
                p / 0.05);
    std::printf(
        "median frame: still %.2f ms, moving %.2f ms, moving / still = %.3f (CPU %.2f / %.2f = %.3f)\n", sw,
        mw, sw > 0 ? mw / sw : 0.0, mc, sc, sc > 0 ? mc / sc : 0.0);
    destroyEngine();
    std::filesystem::remove_all(pattern);
    return 0;
}
