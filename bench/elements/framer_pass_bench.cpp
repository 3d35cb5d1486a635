// 999 key-frame paths of 100 keys each, every one due in the same animation
// pass and driving an object of its own.
//
//   pass   runFramers over all 999: schedule, segment search from the
//          cursor, Hermite interpolation, the pose handed to the object
//          (signs, matrix, update flag);
//   floor  a plain loop doing the same arithmetic on the same keys and
//          objects, the segment taken straight from the frame number.
//
// Passes and floor loops alternate; the figures are medians in milliseconds
// a pass, and pass / floor. Budgets: 0.5 ms and 2.
//
//   framer_pass_bench [passes per round] [rounds]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/support/cpu_time.h"
#include "core/engine.h"
#include "dispatch/registry.h"
#include "elements/framer.h"
#include "models/object.h"
#include "models/object_commands.h"
#include "script/command.h"

namespace {

constexpr int keysPerPath = 100;
constexpr int framesPerKey = 10;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void send(Engine& e, cFramer& f, const char* name, float a = 0, float b = 0, float c = 0, float d = 0) {
    Command command;
    setCommandName(command, name);
    command.args[0] = a;
    command.args[1] = b;
    command.args[2] = c;
    command.args[3] = d;
    int32_t out = 0;
    runFramerCommand(e, f, command, out);
}

// An object in every slot and a path of its own for each, keys on wavy
// lines, made through the framers' commands.
void buildScene(Engine& e) {
    for (int k = 0; k < framerCapacity; ++k) {
        auto* o = new cObject;
        o->engine = &e;
        o->active = true;
        e.objects[k] = o;
        e.objectCount = k + 1;
        cFramer& f = *e.framers[createFramer(e, k)];
        send(e, f, "totalkeys", keysPerPath, framesPerKey);
        for (int j = 0; j < keysPerPath; ++j) {
            const float u = static_cast<float>(j + k);
            send(e, f, "position", static_cast<float>(j), std::sin(0.1f * u), std::cos(0.2f * u), 0.05f * u);
            send(e, f, "rotation", static_cast<float>(j), 3.0f * u, 0, -2.0f * u);
        }
    }
}

// The same arithmetic as a step and its pose, at frame `frame` of every
// path: segment, Hermite weights, position and rotation, placement.
void floorPass(Engine& e, int32_t frame) {
    const float* p[4];
    for (int k = 0; k < framerCapacity; ++k) {
        const cFramer& f = *e.framers[k];
        const int i = std::max(1, (frame + framesPerKey - 1) / framesPerKey);
        const FramerKey &a = f.keys[i - 1], &b = f.keys[i];
        const float s = static_cast<float>(frame - a.frame) / static_cast<float>(b.frame - a.frame);
        const float s2 = s * s, s3 = s2 * s;
        const float h[4] = {1 - 3 * s2 + 2 * s3, 3 * s2 - 2 * s3, s - 2 * s2 + s3, s3 - s2};
        float position[3], rotation[3];
        p[0] = a.position, p[1] = b.position, p[2] = a.positionTangent, p[3] = b.positionTangent;
        for (int c = 0; c < 3; ++c)
            position[c] = p[0][c] * h[0] + p[1][c] * h[1] + p[2][c] * h[2] + p[3][c] * h[3];
        p[0] = a.rotation, p[1] = b.rotation, p[2] = a.rotationTangent, p[3] = b.rotationTangent;
        for (int c = 0; c < 3; ++c)
            rotation[c] = p[0][c] * h[0] + p[1][c] * h[1] + p[2][c] * h[2] + p[3][c] * h[3];
        cObject& o = *e.objects[k];
        for (int c = 0; c < 3; ++c) {
            o.position[c] = c == 2 ? -position[c] : position[c];
            o.rotation[c] = c == 2 ? -rotation[c] : rotation[c];
        }
        updateMatrix(o);
        o.update = true;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int passes = std::clamp(argc > 1 ? std::atoi(argv[1]) : 500, 1, keysPerPath * framesPerKey - 10);
    const int rounds = std::max(1, argc > 2 ? std::atoi(argv[2]) : 5);
    auto e = std::make_unique<Engine>();
    buildScene(*e);
    std::vector<double> passMs, floorMs;
    for (int r = 0; r < rounds; ++r) {
        for (int k = 0; k < framerCapacity; ++k) send(*e, *e->framers[k], "start");
        for (int n = 0; n < passes; ++n) {
            e->clock += 10;  // every path is due
            auto t0 = Clock::now();
            runFramers(*e);
            passMs.push_back(msSince(t0));
            t0 = Clock::now();
            floorPass(*e, n);
            floorMs.push_back(msSince(t0));
        }
    }
    int stopped = 0;
    for (int k = 0; k < framerCapacity; ++k) stopped += e->framers[k]->active ? 0 : 1;
    const double p = median(passMs), f = median(floorMs);
    std::printf("%d paths x %d keys, %d passes x %d rounds (%d stopped early)\n", framerCapacity, keysPerPath,
                passes, rounds, stopped);
    std::printf("median pass %.4f ms (budget 0.5), floor %.4f ms, pass / floor = %.3f (budget 2)\n", p, f,
                f > 0 ? p / f : 0.0);
    removeAllElements(*e);
    return 0;
}
