// Texture views over a scene of 200 cubes, in one process run:
//   schedule  views rendered over a run with a render interval of at least
//             20 frame times, against elapsed / interval (goal: within 1),
//             with one view, in stereo, and with the frame rate paced to 30;
//   cost      one 2D view render into a 256 x 256 texture against one plain
//             render of the scene at that size (goal <= 1.15), and a cube
//             view's six faces against the same (goal <= 6.5).
//
//   texture_view_bench [seconds per schedule run]
#include <FreeImage.h>
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/cpu_time.h"
#include "bench/support/gl_time.h"
#include "bench/support/send_command.h"
#include "core/engine.h"
#include "elements/texgfx.h"
#include "engine/command_entry.h"
#include "engine/frame.h"
#include "engine/main_loop.h"
#include "engine/startup.h"
#include "models/object.h"
#include "platform/platform.h"
#include "resources/cube_maps.h"
#include "resources/texture_bank.h"
#include "script/command.h"
#include "view/camera.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int textureSize = 256;

void writeFiles(const std::string& folder) {
    std::ofstream(folder + "/cube.obj")
        << "v -0.4 -0.4 -0.4\nv 0.4 -0.4 -0.4\nv 0.4 0.4 -0.4\nv -0.4 0.4 -0.4\n"
           "v -0.4 -0.4 0.4\nv 0.4 -0.4 0.4\nv 0.4 0.4 0.4\nv -0.4 0.4 0.4\n"
           "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 3 4 8 7\nf 2 3 7 6\nf 1 5 8 4\n";
    std::ofstream(folder + "/quad.obj") << "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n"
                                           "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 2/2 3/3\nf 1/1 3/3 4/4\n";
    for (const char* face : {"_right", "_left", "_top", "_bottom", "_back", "_front"}) {
        FIBITMAP* dib = FreeImage_Allocate(textureSize, textureSize, 24);
        FreeImage_Save(FIF_PNG, dib, (folder + "/env" + face + ".png").c_str(), 0);
        FreeImage_Unload(dib);
    }
}

// The scene: 200 cubes in front of the camera and the view's quad, with a
// 256 x 256 base texture and the cube map "env". Returns the view's slot.
int buildScene(Engine& e) {
    for (int k = 0; k < 200; ++k) {
        const float o = static_cast<float>(send(e, CATEGORY_LOAD, "cube", -1));
        send(e, CATEGORY_OBJECT, "position", o, {(k % 20 - 9.5f) * 1.5f, (k / 20 - 4.5f) * 1.5f, 25});
        send(e, CATEGORY_OBJECT, "diffuse", o, {0.2f + (k % 7) * 0.1f, 0.5f, 0.8f});
        send(e, CATEGORY_OBJECT, "active", o, {1});
    }
    const float quad = static_cast<float>(send(e, CATEGORY_LOAD, "quad", -1));
    std::vector<unsigned char> pixels(textureSize * textureSize * 3, 128);
    const int texture = createBufferTexture(e, pixels.data(), textureSize, textureSize, GL_REPEAT);
    send(e, CATEGORY_OBJECT, "texture", quad, {static_cast<float>(texture)});
    send(e, CATEGORY_OBJECT, "position", quad, {0, 0, 8});
    send(e, CATEGORY_OBJECT, "active", quad, {1});
    e.objects[static_cast<int>(quad)]->cubeMap = loadCubeMap(e, "env", false);
    const float view = static_cast<float>(send(e, CATEGORY_NEW, "cTexgfx", quad));
    send(e, CATEGORY_TEXGFX, "defobj", view, {quad, 0, 0});
    send(e, CATEGORY_TEXGFX, "angle", view, {0, 180, 0});
    send(e, CATEGORY_TEXGFX, "active", view, {1});
    return static_cast<int>(view);
}

// Frames of the main loop for `seconds`; the milliseconds a frame took.
double runFrames(Engine& e, double seconds) {
    const auto t0 = Clock::now();
    const int frames0 = e.framesRendered;
    while (e.running && std::chrono::duration<double>(Clock::now() - t0).count() < seconds) runMainLoopPass();
    const int frames = std::max(1, e.framesRendered - frames0);
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / frames;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    char pattern[] = "/tmp/tessark-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    FreeImage_Initialise(FALSE);
    writeFiles(pattern);
    if (!createEngine(pattern)) return 1;
    Engine& e = *engine;
    platformSetSwapInterval(0);
    const int slot = buildScene(e);
    cTexgfx& view = *e.texViews[slot];

    // Schedule: the render interval is 20 frame times of the scene with the
    // view, taken in stereo, whose frames are the longest.
    send(e, CATEGORY_TEXGFX, "reflect", static_cast<float>(slot), {1000, 0, -1});
    e.stereo = true;
    runFrames(e, 1.0);
    const double frameMs = runFrames(e, 2.0);
    e.stereo = false;
    const int renderMs = std::max(100, static_cast<int>(20 * frameMs));
    send(e, CATEGORY_TEXGFX, "reflect", static_cast<float>(slot), {static_cast<float>(renderMs), 0, -1});
    std::printf("stereo frame %.1f ms; render interval %d ms\n", frameMs, renderMs);
    struct Mode {
        const char* name;
        bool stereo;
        int wantFps;
    } modes[] = {{"one view", false, 1000}, {"stereo", true, 1000}, {"paced to 30", false, 30}};
    for (const Mode& m : modes) {
        e.stereo = m.stereo;
        e.wantFps = m.wantFps;
        runFrames(e, 0.5);
        const int before = e.viewsRendered;
        const auto t0 = Clock::now();
        runFrames(e, seconds);
        const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        const int renders = e.viewsRendered - before;
        std::printf(
            "%-12s %d renders in %.0f ms; elapsed / interval = %.1f; difference %.1f (goal within 1)\n",
            m.name, renders, elapsed, elapsed / renderMs, renders - elapsed / renderMs);
    }
    e.stereo = false;
    e.wantFps = 1000;

    // Cost: renders due at once from the main camera's place and direction,
    // against the plain scene at the texture's size.
    send(e, CATEGORY_TEXGFX, "angle", static_cast<float>(slot), {0, 0, 0});
    const int runs = 30;
    auto render = [&] {
        view.nextRender = 0;
        renderTextureView(e, view);
    };
    e.trianglesDrawn = 0;
    render();
    const int viewTriangles = e.trianglesDrawn;
    const double flat = timeDraw(runs, render);
    view.target = texViewCubeTarget;
    const double cube = timeDraw(runs, render);
    const double plain = timeDraw(runs, [&] {
        const int16_t width = e.windowWidth, height = e.windowHeight;
        resizeView(e, textureSize, textureSize, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawScenePass(e);
        resizeView(e, width, height, 0);
    });
    e.trianglesDrawn = 0;
    {
        const int16_t width = e.windowWidth, height = e.windowHeight;
        resizeView(e, textureSize, textureSize, 0);
        drawScenePass(e);
        resizeView(e, width, height, 0);
    }
    std::printf("triangles: 2D view %d, plain scene %d\n", viewTriangles, e.trianglesDrawn);
    std::printf(
        "render: plain scene %.3f ms, 2D view %.3f ms (%.3fx, goal <= 1.15), cube view %.3f ms (%.3fx, goal "
        "<= 6.5)\n",
        plain, flat, flat / plain, cube, cube / plain);
    destroyEngine();
    FreeImage_DeInitialise();
    std::filesystem::remove_all(pattern);
    return 0;
}
