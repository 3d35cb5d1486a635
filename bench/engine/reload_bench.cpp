// Live reload (--watch), in one process run: a script that loads ten models
// of 10,000 triangles each is saved again, and the time is taken from the
// write of script.txt to the end of the first frame that shows the new scene
// (the frame after the script's last command ran), in two cases:
//   warm   the same model files as before: each model is copied from the
//          kept copy (goal: under 100 ms beyond the 100 ms quiet time);
//   cold   the model files saved again before the script, so each is read.
// Besides the whole, the same reload started directly (no quiet time), and
// the main thread's cost of one load of one model, copied against read.
//
//   reload_bench [rounds]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/cpu_time.h"
#include "core/engine.h"
#include "core/slots.h"
#include "engine/main_loop.h"
#include "engine/script_watch.h"
#include "engine/startup.h"
#include "models/object.h"
#include "platform/platform.h"

namespace {

constexpr int modelCount = 10;
std::string folder;
// Whether the scripts switch their models on: shown, every frame draws them
// (slow under a software renderer); hidden, frames cost next to nothing and
// what remains is the reload and the ring.
bool shown = true;

// A 71 x 71 grid of vertices: 2 * 70 * 70 = 9,800 triangles, plus a fan of
// 200 more, 10,000 in all; `shift` moves it so that each model differs.
void writeModel(int k) {
    std::ofstream obj(folder + "/model" + std::to_string(k) + ".obj");
    for (int y = 0; y < 71; ++y)
        for (int x = 0; x < 71; ++x) obj << "v " << x + k << ' ' << y << " 0\n";
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 70; ++x) {
            const int a = y * 71 + x + 1;
            obj << "f " << a << ' ' << a + 1 << ' ' << a + 72 << "\nf " << a << ' ' << a + 72 << ' ' << a + 71
                << '\n';
        }
    for (int i = 0; i < 200; ++i) obj << "f 1 " << i + 2 << ' ' << i + 3 << '\n';
}

float marker(int round) { return float(round % 900 + 1) / 1000.0f; }

// The script of round r: the ten models, then a clear colour that marks the
// end of the script.
std::string script(int round) {
    std::string s;
    for (int k = 0; k < modelCount; ++k)
        s += "m = load(\"model" + std::to_string(k) +
             "\");\nobject m position(0, 0, 200);\nobject m active " + (shown ? "1" : "0") + ";\n";
    return s + "scene color(" + std::to_string(marker(round)) + ", 0, 0);\n";
}

void writeScript(int round) { std::ofstream(folder + "/script.txt") << script(round); }

// Runs the main loop from `t0` until a frame has ended that was drawn after
// round r's marker arrived; milliseconds from t0, -1 when it never came.
double untilNewScene(int round, uint32_t t0) {
    Engine& e = *engine;
    const float want = marker(round);
    bool arrived = false;
    while (platformTicks() - t0 < 30000 && e.running) {
        const int framesBefore = e.framesRendered;
        runMainLoopPass();
        if (!arrived && std::fabs(e.clearColor[0] - want) < 1e-5f)
            arrived = true;
        else if (!arrived)
            continue;
        if (e.framesRendered > framesBefore) return platformTicks() - t0;
    }
    return -1;
}

struct Figures {
    std::vector<double> warm, cold, warmDirect, coldDirect, reloadCall, frames;
};

// Rounds of a warm and a cold save, each through the watch and started
// directly; false when a round went wrong.
bool measure(int rounds, int& round, Figures& f) {
    Engine& e = *engine;
    for (int r = 0; r < rounds; ++r) {
        for (bool fresh : {false, true}) {
            if (fresh)
                for (int k = 0; k < modelCount; ++k) writeModel(k);
            const int readBefore = e.modelFilesRead;
            writeScript(round);
            double ms = untilNewScene(round++, platformTicks());
            if (ms < 0 || (e.modelFilesRead == readBefore) != !fresh) {
                std::fprintf(stderr, "reload_bench: round %d went wrong\n", round);
                return false;
            }
            (fresh ? f.cold : f.warm).push_back(ms);
            // The same without the watch and its quiet time.
            if (fresh)
                for (int k = 0; k < modelCount; ++k) writeModel(k);
            writeScript(round);
            const uint32_t t0 = platformTicks();
            const double cpu0 = threadCpuMs();
            reloadScriptFile(e);
            f.reloadCall.push_back(threadCpuMs() - cpu0);
            const int framesBefore = e.framesRendered;
            ms = untilNewScene(round++, t0);
            f.frames.push_back(e.framesRendered - framesBefore);
            (fresh ? f.coldDirect : f.warmDirect).push_back(ms);
            // Let the watch see the writes of this round before the next.
            for (uint32_t t = platformTicks(); platformTicks() - t < 300;) runMainLoopPass();
        }
    }

    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    if (rounds < 1) rounds = 1;
    char pattern[] = "/tmp/tessark-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    folder = pattern;
    for (int k = 0; k < modelCount; ++k) writeModel(k);
    RunOptions options;
    options.dataFolder = pattern;
    options.watch = true;
    if (!createEngine(options) || !engine->scriptWatch) {
        std::fprintf(stderr, "reload_bench: no engine or no watch (needs a display)\n");
        return 1;
    }
    Engine& e = *engine;
    int round = 0;
    // The first scene, with every model read once.
    writeScript(round);
    if (untilNewScene(round++, platformTicks()) < 0) return 1;

    for (bool show : {true, false}) {
        shown = show;
        Figures f;
        if (!measure(rounds, round, f)) return 1;
        std::printf("ten 10,000-triangle models, %s, median of %d rounds\n", show ? "shown" : "hidden",
                    rounds);
        std::printf(
            "  saved, to the first frame:   warm %6.1f ms   cold %6.1f ms   (quiet time %u ms included)\n",
            median(f.warm), median(f.cold), reloadQuietMilliseconds);
        std::printf("  reload started directly:      warm %6.1f ms   cold %6.1f ms\n", median(f.warmDirect),
                    median(f.coldDirect));
        std::printf(
            "  the reload call itself (parse, cleanup, font, start) %.2f ms; frames drawn meanwhile %.0f\n",
            median(f.reloadCall), median(f.frames));
    }

    // Frame time of the ten models shown, the script done.
    slotsOf(e.objects, e.objectCount).each([](cObject& o) { o.active = true; });
    const int framesAtStart = e.framesRendered;
    const uint32_t frameStart = platformTicks();
    while (e.framesRendered - framesAtStart < 20) runMainLoopPass();
    const double frameMs = double(platformTicks() - frameStart) / (e.framesRendered - framesAtStart);

    // One model on the main thread: copied from the kept copy, and read.
    std::vector<double> copied, read;
    for (int r = 0; r < 20; ++r) {
        for (bool fresh : {false, true}) {
            if (fresh) writeModel(0);
            const double t0 = threadCpuMs();
            const int slot = createObject(e, "model0");
            (fresh ? read : copied).push_back(threadCpuMs() - t0);
            deleteObject(e, slot);
        }
    }

    std::printf("a frame of the ten models shown: %.1f ms\n", frameMs);
    std::printf("  one model on the main thread: copied %6.2f ms   read %6.2f ms   ratio %.1f\n",
                median(copied), median(read), median(read) / median(copied));
    destroyEngine();
    std::filesystem::remove_all(pattern);
    return 0;
}
