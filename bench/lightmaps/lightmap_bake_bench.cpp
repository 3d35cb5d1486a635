// The light-map baker against its floor, in one process run:
//   samples   sample renders per second of a bake (50 triangles of one
//             material at depth 4, 12,750 samples) against a floor that renders the same scene at
//             64 x 64 from the same points and reads it back once per
//             sample (goal >= 0.9);
//   bake      a depth-1 bake of 1,000 triangles against its sample count
//             times the floor's time per sample (goal <= 1.1);
//   maps      painting 254 light maps of 256 x 256 (two triangles each,
//             samples of a depth-4 walk) and storing them (254 PNG files
//             and 254 models) against 254 read-backs and PNG encodings of
//             the same images at the same compression (goal <= 1.2).
// The floor renders without multisampling, clears only its view and tests
// no object against the view, as the baker's samples do.
//
//   lightmap_bake_bench [rounds]
#include <FreeImage.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/cpu_time.h"
#include "bench/support/send_command.h"
#include "core/engine.h"
#include "engine/command_entry.h"
#include "engine/startup.h"
#include "lightmaps/bake.h"
#include "lightmaps/lightmap_materials.h"
#include "lightmaps/radio.h"
#include "models/native_format.h"
#include "models/object.h"
#include "platform/platform.h"
#include "resources/png_file.h"
#include "script/command.h"
#include "view/scene_view.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// A grid of side x side quads (2 side² triangles) over [-4, 4]², facing +z.
void writeGrid(const std::string& path, int side) {
    std::ofstream out(path);
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x)
            out << "v " << 8.0 * x / side - 4 << " " << 8.0 * y / side - 4 << " 0\n";
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            int a = 1 + y * (side + 1) + x;
            out << "f " << a << " " << a + 1 << " " << a + side + 2 << "\n";
            out << "f " << a << " " << a + side + 2 << " " << a + side + 1 << "\n";
        }
}

void removeAllObjects(Engine& e) {
    for (int slot = 0; slot < objectCapacity; ++slot) deleteObject(e, slot);
}

// Lit receivers from the models `names` side by side, and the unlit white
// emitter "emit" two units before them.
void buildScene(Engine& e, const std::vector<std::string>& names) {
    removeAllObjects(e);
    int k = 0;
    for (const std::string& name : names) {
        const float o = static_cast<float>(send(e, CATEGORY_LOAD, name.c_str(), -1));
        send(e, CATEGORY_OBJECT, "lighted", o, {1});
        send(e, CATEGORY_OBJECT, "position", o, {(k % 16) * 0.0f, 0, 10});
        send(e, CATEGORY_OBJECT, "active", o, {1});
        ++k;
    }
    const float w = static_cast<float>(send(e, CATEGORY_LOAD, "emit", -1));
    send(e, CATEGORY_OBJECT, "diffuse", w, {1, 1, 1});
    send(e, CATEGORY_OBJECT, "cull", w, {2});
    send(e, CATEGORY_OBJECT, "position", w, {0, 0, 8});
    send(e, CATEGORY_OBJECT, "active", w, {1});
}

// The floor: for every corner of every lit triangle, the scene at 64 x 64
// from the corner towards the triangle's normal, read back. Milliseconds
// per sample.
double floorPerSample(Engine& e, int depthSamples) {
    std::vector<uint8_t> pixels(64 * 64 * 3);
    // A bake draws every object untested against the view (its `test` flag
    // cleared), so the floor does too.
    std::vector<bool> tested;
    for (int slot = 0; slot < e.objectCount; ++slot)
        if (cObject* o = e.objects[slot]) {
            tested.push_back(o->test);
            o->test = false;
        }
    glDisable(GL_MULTISAMPLE);
    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(120, 1, e.nearClip, e.farClip);
    glMatrixMode(GL_MODELVIEW);
    int samples = 0;
    glFinish();
    const auto t0 = Clock::now();
    forEachLightMapMaterial(e, [&](int32_t, cObject& o, int s, int, Material& m, int32_t) {
        const float* mm = o.modelMatrix;
        for (int t = 0; t < m.faceCount; ++t)
            for (int k = 0; k < depthSamples; ++k) {
                const float* v = o.surfaces[s].vertices + 3 * m.indices[3 * t + k % 3];
                const float eye[3] = {v[0] + mm[12], v[1] + mm[13], v[2] + mm[14]};
                const float target[3] = {eye[0], eye[1], 100000.0f};
                glPushMatrix();
                glEnable(GL_SCISSOR_TEST);
                glScissor(0, 0, 64, 64);
                drawSceneLookingAt(e, eye, target);
                glDisable(GL_SCISSOR_TEST);
                glPopMatrix();
                glReadPixels(0, 0, 64, 64, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
                ++samples;
            }
    });
    glFinish();
    const double ms = msSince(t0);
    glViewport(0, 0, e.windowWidth, e.windowHeight);
    glEnable(GL_MULTISAMPLE);
    size_t next = 0;
    for (int slot = 0; slot < e.objectCount; ++slot)
        if (cObject* o = e.objects[slot]) o->test = tested[next++];
    return samples > 0 ? ms / samples : 0.0;
}

// Milliseconds of one bake of the current scene at depth `depth`; the
// baker stays for storing.
double bake(Engine& e, int depth) {
    send(e, CATEGORY_NEW, "cRad", 0);
    send(e, CATEGORY_RADIO, "polydiv", static_cast<float>(depth));
    glFinish();
    const auto t0 = Clock::now();
    send(e, CATEGORY_RADIO, "calc", 0);
    glFinish();
    return msSince(t0);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    char pattern[] = "/tmp/tessark-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string folder = std::string(pattern) + "/";
    FreeImage_Initialise(FALSE);
    std::ofstream(folder + "emit.obj") << "v -6 -6 0\nv 6 -6 0\nv 6 6 0\nv -6 6 0\nf 1 2 3\nf 1 3 4\n";
    writeGrid(folder + "pair.obj", 1);
    writeGrid(folder + "grid5.obj", 5);
    writeGrid(folder + "grid.obj", 22);  // 968 triangles
    std::vector<std::string> maps;
    for (int k = 0; k < 254; ++k) {
        maps.push_back("map" + std::to_string(k));
        writeGrid(folder + maps.back() + ".obj", 1);
    }
    if (!createEngine(pattern)) return 1;
    Engine& e = *engine;
    platformSetSwapInterval(0);
    std::vector<double> sampleRatio, bakeRatio, mapRatio, modelMs;
    for (int round = 1; round <= rounds; ++round) {
        // Samples: 50 triangles of one material at depth 4.
        buildScene(e, {"grid5"});
        const double floorPair = floorPerSample(e, 255);
        const double pairMs = bake(e, 4);
        send(e, CATEGORY_RADIO, "savemode", 0);
        send(e, CATEGORY_DELETE, "cRadio", 0);
        const double bakeRate = 50 * 255 / pairMs * 1000, floorRate = 1000 / floorPair;
        sampleRatio.push_back(bakeRate / floorRate);

        // A depth-1 bake of the grid and its 1,000 triangles' worth of samples.
        buildScene(e, {"grid", "pair", "pair", "pair", "pair", "pair", "pair", "pair", "pair", "pair", "pair",
                       "pair", "pair", "pair", "pair", "pair", "pair"});
        const double floorGrid = floorPerSample(e, 3);
        const double gridMs = bake(e, 1);
        send(e, CATEGORY_RADIO, "savemode", 0);
        send(e, CATEGORY_DELETE, "cRadio", 0);
        const double gridFloorMs = 1000 * 3 * floorGrid;
        bakeRatio.push_back(gridMs / gridFloorMs);

        // 254 maps painted from samples of a depth-4 walk, then stored,
        // against read-backs and encodings of the same images.
        buildScene(e, maps);
        bake(e, 1);
        cRadio& r = *e.radio;
        std::vector<uint8_t> samples(2 * 256 * 3);
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 37);
        r.samples = samples.data();
        glFinish();
        auto t0 = Clock::now();
        forEachLightMapMaterial(e, [&](int32_t, cObject& o, int, int, Material& m, int32_t n) {
            o.polyDiv = 4;
            if (n < 255) paintLightMap(e, r, o, m, r.lightMapPixels[n], 256);
        });
        glFinish();
        const double paintMs = msSince(t0);
        r.samples = nullptr;
        std::vector<uint8_t> readBack(256 * 256 * 3);
        glFinish();
        t0 = Clock::now();
        for (int n = 1; n <= 254; ++n) {
            glReadPixels(0, 0, 256, 256, GL_RGB, GL_UNSIGNED_BYTE, readBack.data());
            const std::string path = folder + "floor" + std::to_string(n) + ".png";
            writePng24(path.c_str(), r.lightMapPixels[n], 256, 256, 3 * 256, PixelOrder::rgb, true);
        }
        const double floorWrite = msSince(t0);
        t0 = Clock::now();
        send(e, CATEGORY_DELETE, "cRadio", 0);
        const double storeMs = msSince(t0);
        const double paintAndWrite = paintMs + storeMs;
        // The models alone, written again as storing wrote them.
        t0 = Clock::now();
        forEachLightMapMaterial(e, [&](int32_t, cObject& o, int, int, Material&, int32_t) {
            writeNativeModel(e, o, (folder + o.modelName + ".gfx").c_str());
        });
        modelMs.push_back(msSince(t0));
        mapRatio.push_back(paintAndWrite / floorWrite);

        std::printf(
            "round %d: samples %.0f/s against floor %.0f/s (%.3fx, goal >= 0.9); bake of 1,000 triangles "
            "%.0f ms against %.0f ms (%.3fx, goal <= 1.1); 254 maps painted %.0f ms and stored %.0f ms "
            "against %.0f ms (%.3fx, goal <= 1.2)\n",
            round, bakeRate, floorRate, sampleRatio.back(), gridMs, gridFloorMs, bakeRatio.back(), paintMs,
            paintAndWrite - paintMs, floorWrite, mapRatio.back());
    }
    std::printf(
        "median: samples %.3fx (goal >= 0.9), bake %.3fx (goal <= 1.1), maps %.3fx (goal <= 1.2); "
        "of storing, the 254 models take %.0f ms\n",
        median(sampleRatio), median(bakeRatio), median(mapRatio), median(modelMs));
    destroyEngine();
    FreeImage_DeInitialise();
    std::filesystem::remove_all(pattern);
    return 0;
}
