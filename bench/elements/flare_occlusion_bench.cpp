// 100 free flares in test mode 2 over an opaque scene (a wall hiding half of
// them), drawn every frame. Times the flare work of a frame, from the end of
// the opaque scene to a finished picture (glFinish on both sides):
//
//   batched   the engine's flare pass: every depth read of the frame first,
//             one after the other, then the flares;
//   rectangle the same reads as one read of the rectangle around all points
//             (measured to choose between the two; reads only);
//   per point the documented order: each flare projects and reads its pixel
//             and then draws, so every read waits for the draws before it.
//
// Prints milliseconds a frame (medians of rounds; budget 2 ms for the
// engine's pass) and per point / batched (at least 5).
//
//   flare_occlusion_bench [frames per round] [rounds]
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/cpu_time.h"
#include "core/engine.h"
#include "core/quads.h"
#include "elements/flare.h"
#include "engine/command_entry.h"
#include "engine/frame.h"
#include "engine/startup.h"
#include "platform/platform.h"
#include "script/command.h"
#include "view/camera.h"

namespace {

constexpr int flareTotal = 100;
using Clock = std::chrono::steady_clock;

int32_t send(Engine& e, uint8_t category, const char* name, float index, float a = 0, float b = 0,
             float c = 0) {
    Command command;
    setCommand(command, category, name, index, {a, b, c});
    int32_t out = 0;
    runCommand(e, command, out);
    return out;
}

// A wall over the left half of the view and 100 flares on a grid in front
// of and behind it.
bool buildScene(Engine& e, const std::string& folder) {
    std::ofstream(folder + "/wall.obj") << "v -20 -20 0\nv 0 -20 0\nv 0 20 0\nv -20 20 0\nf 1 2 3\nf 1 3 4\n";
    const float wall = static_cast<float>(send(e, CATEGORY_LOAD, "wall", -1));
    send(e, CATEGORY_OBJECT, "position", wall, 0, 0, 20);
    send(e, CATEGORY_OBJECT, "active", wall, 1);
    for (int k = 0; k < flareTotal; ++k) {
        const float slot = static_cast<float>(send(e, CATEGORY_NEW, "cFlare", -1));
        if (slot != static_cast<float>(k)) return false;
        send(e, CATEGORY_FLARE, "position", slot, static_cast<float>(k % 10) * 3.0f - 13.5f,
             static_cast<float>(k / 10) * 2.0f - 9.0f, 30);
        send(e, CATEGORY_FLARE, "size", slot, 0.5f);
        send(e, CATEGORY_FLARE, "active", slot, 1);
    }
    return true;
}

// Starts a frame and draws the opaque scene; the caller times what follows.
void opaqueScene(Engine& e, int32_t clock) {
    frameBeginAt(e, clock);
    frameDraw();  // the frame's own draw, flares and all
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawScenePass(e);
    glFinish();
}

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The engine's pass, as the frame's own draw runs it.
double batched(Engine& e) {
    const auto t0 = Clock::now();
    e.frameOwnDraw = true;
    drawTransparentPass(e);
    e.frameOwnDraw = false;
    glFinish();
    return msSince(t0);
}

// One read of the rectangle around every projected point in view.
double rectangle(Engine& e, std::vector<float>& depths) {
    const auto t0 = Clock::now();
    double m[16], p[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    glGetDoublev(GL_PROJECTION_MATRIX, p);
    int x0 = e.viewport[2], y0 = e.viewport[3], x1 = -1, y1 = -1;
    for (int k = 0; k < flareTotal; ++k) {
        const float* q = e.flares[k]->position;
        double x, y, z;
        gluProject(q[0], q[1], q[2], m, p, e.viewport, &x, &y, &z);
        x0 = std::min(x0, static_cast<int>(x));
        y0 = std::min(y0, static_cast<int>(y));
        x1 = std::max(x1, static_cast<int>(x));
        y1 = std::max(y1, static_cast<int>(y));
    }
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    depths.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    glReadPixels(x0, y0, w, h, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
    return msSince(t0);
}

// Each flare reads its pixel and then draws its glow quad.
double perPoint(Engine& e) {
    const auto t0 = Clock::now();
    double m[16], p[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    glGetDoublev(GL_PROJECTION_MATRIX, p);
    float mv[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    const CameraAxes axes = cameraAxesOf(mv);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDisable(GL_TEXTURE_2D);
    for (int k = 0; k < flareTotal; ++k) {
        cFlare& f = *e.flares[k];
        double x, y, z;
        gluProject(f.position[0], f.position[1], f.position[2], m, p, e.viewport, &x, &y, &z);
        float depth = 0;
        glReadPixels(static_cast<int>(x), static_cast<int>(y), 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        if (depth < z) continue;
        float r[3], u[3];
        for (int i = 0; i < 3; ++i) {
            r[i] = f.size * axes.right[i];
            u[i] = f.size * axes.up[i];
        }
        glColor4f(1, 1, 1, 1);
        drawFacingQuad(f.position, r, u, QuadTexCoords{});
    }
    glEnable(GL_TEXTURE_2D);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glFinish();
    return msSince(t0);
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    char pattern[] = "/tmp/tessark-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    if (!createEngine(pattern)) return 1;
    Engine& e = *engine;
    e.wantFps = 1000;
    platformSetSwapInterval(0);
    if (!buildScene(e, pattern)) {
        std::printf("the scene could not be built\n");
        destroyEngine();
        return 1;
    }
    int32_t clock = static_cast<int32_t>(platformTicks());
    for (int k = 0; k < 30; ++k) {  // fade in the flares in view
        opaqueScene(e, clock += 20);
        frameEnd();
    }
    int seen = 0;
    for (int k = 0; k < flareTotal; ++k) seen += e.flares[k]->pointSeen[0];
    std::vector<float> depths;
    std::vector<double> batchedMs, rectangleMs, perPointMs;
    for (int round = 0; round < rounds; ++round) {
        double b = 0, r = 0, p = 0;
        for (int k = 0; k < frames; ++k) {
            opaqueScene(e, clock += 20);
            b += batched(e);
            frameEnd();
            opaqueScene(e, clock += 20);
            r += rectangle(e, depths);
            frameEnd();
            opaqueScene(e, clock += 20);
            p += perPoint(e);
            frameEnd();
        }
        batchedMs.push_back(b / frames);
        rectangleMs.push_back(r / frames);
        perPointMs.push_back(p / frames);
        std::printf("round %d: batched %.3f ms, rectangle reads %.3f ms, per point %.3f ms a frame\n",
                    round + 1, batchedMs.back(), rectangleMs.back(), perPointMs.back());
    }
    const double b = median(batchedMs), r = median(rectangleMs), p = median(perPointMs);
    std::printf(
        "%d flares, %d seen: median flare work a frame: batched %.3f ms (budget 2), rectangle reads alone "
        "%.3f ms, per point %.3f ms; per point / batched = %.2f (at least 5)\n",
        flareTotal, seen, b, r, p, b > 0 ? p / b : 0.0);
    destroyEngine();
    std::filesystem::remove_all(pattern);
    return 0;
}
