// The hand-over between the script thread and the render thread, measured:
//   throughput  commands per second from a script loop ("object q position"
//               without sleep) in a scene paced at 60 fps, dispatch included, against a
//               bare single-producer single-consumer ring moving the same
//               records between two threads (and the engine's ring alone);
//   999 moved   frame rate of a 60 fps scene whose script moves all 999
//               objects once per frame (three commands each), against the
//               same scene with the objects still;
//   round trip  a waiting command ("status") at 60 fps, timed by the script,
//               against one frame time;
//   stop        time from removing a runner to its thread being joined, with
//               the thread in a loop, a sleep, on a full ring or waiting for
//               an answer.
// The engine runs headless (off-screen surface, no window system).
//
//   script_runner_bench [rounds] [stop|throughput|objects|roundtrip ...]   (all when none is named)
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/cpu_time.h"
#include "bench/support/engine_frames.h"
#include "core/engine.h"
#include "core/run_options.h"
#include "dispatch/registry.h"
#include "engine/main_loop.h"
#include "engine/script_runner.h"
#include "engine/startup.h"
#include "platform/platform.h"
#include "script/command_ring.h"
#include "script/parser.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string folder;

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The records the script loop sends: "position" for object q.
void fillPosition(Command& c, int32_t i) {
    setCommand(c, CATEGORY_OBJECT, "position", 0.0f, {static_cast<float>(i % 10), 0.0f, 10.0f});
}

// A bare ring: the same records, a flag byte per slot, both sides spinning.
struct BareRing {
    Command slots[ringCapacity];
    BareRing() {
        for (Command& s : slots) s.category.store(CATEGORY_FREE, std::memory_order_relaxed);
    }
};

double bareRingRate(int32_t total) {
    auto ring = std::make_unique<BareRing>();
    const auto t0 = Clock::now();
    std::thread producer([&] {
        Command c;
        int32_t w = 0;
        for (int32_t i = 0; i < total; ++i) {
            fillPosition(c, i);
            Command& s = ring->slots[w];
            while (s.category.load(std::memory_order_acquire) != CATEGORY_FREE) std::this_thread::yield();
            std::memcpy(s.name, c.name, sizeof s.name);
            s.index = c.index;
            std::memcpy(s.args, c.args, sizeof s.args);
            s.category.store(CATEGORY_OBJECT, std::memory_order_release);
            w = w + 1 == ringCapacity ? 0 : w + 1;
        }
    });
    float sum = 0;
    int32_t r = 0;
    for (int32_t i = 0; i < total; ++i) {
        Command& s = ring->slots[r];
        while (s.category.load(std::memory_order_acquire) == CATEGORY_FREE) std::this_thread::yield();
        Command moved = s;
        sum += moved.args[0];
        s.category.store(CATEGORY_FREE, std::memory_order_release);
        r = r + 1 == ringCapacity ? 0 : r + 1;
    }
    producer.join();
    const double rate = total / secondsSince(t0);
    return sum >= 0 ? rate : 0;
}

// The engine's ring between two threads, the consumer spinning, no dispatch.
double engineRingRate(int32_t total) {
    resetRing();
    std::atomic<bool> stop{false};
    const auto t0 = Clock::now();
    std::thread producer([&] {
        RingProducer p;
        p.stop = &stop;
        Command c;
        int32_t result = 0;
        for (int32_t i = 0; i < total; ++i) {
            fillPosition(c, i);
            pushCommand(c, false, p, &result);
        }
    });
    float sum = 0;
    for (int32_t i = 0; i < total;) {
        Command* s = ringFront();
        if (!s) {
            std::this_thread::yield();
            continue;
        }
        sum += s->args[0];
        releaseFront(0);
        ++i;
    }
    producer.join();
    const double rate = total / secondsSince(t0);
    resetRing();
    return sum >= 0 ? rate : 0;
}

void writeFile(const std::string& name, const std::string& text) { std::ofstream(folder + name) << text; }

bool startEngine(const std::string& script) {
    writeFile("script.txt", script);
    RunOptions options;
    options.dataFolder = folder.c_str();
    options.headless = true;
    return createEngine(options);
}

// Runs the main loop until the script stops at its "result" command (which
// the dispatcher does not know) and returns that command; its arguments are
// what the script measured. Null after 120 s or when the engine stops.
const Command* runUntilResult() {
    Engine& e = *engine;
    const uint32_t t0 = platformTicks();
    while (e.running && e.scriptRunner && e.scriptRunner->active && platformTicks() - t0 < 120000)
        runMainLoopPass();
    if (!e.scriptRunner || e.scriptRunner->active) return nullptr;
    const Command& c = commandRing.slots[commandRing.readIndex];
    return std::strcmp(c.name, "result") == 0 ? &c : nullptr;
}

// Commands per second of a script loop, dispatch included, as the script
// measures it: from before the loop to the answer of a "status" behind it.
double scriptLoopRate(int32_t total) {
    const std::string script =
        "scene wantfps(60);\nq = load(\"quad\");\nobject q active 1;\nn = status cObjPX(q);\nt0 = time;\n"
        "for (i = 0; i < " +
        std::to_string(total) +
        "; i++) object q position(i % 10, 0, 10);\n"
        "n = status cObjPX(q);\nobject 0 result(time - t0);\n";
    double rate = 0;
    if (startEngine(script)) {
        const Command* c = runUntilResult();
        if (c && c->args[0] > 0) rate = total * 1000.0 / c->args[0];
    }
    destroyEngine();
    return rate;
}

// Frame rate of 999 objects at 60 fps, moved once per frame or still.
double manyObjectsFps(bool moving, double seconds) {
    std::string script =
        "scene wantfps(60);\n"
        "for (i = 0; i < 999; i++) { o = load(\"quad\"); object o position(i % 37 - 18, int(i / 37) - 13, "
        "60);"
        " object o active 1; }\n"
        "n = status cObjPX(998);\n";
    if (moving)
        script +=
            "k = 0;\nwhile (1) {\n"
            "  for (i = 0; i < 999; i++) { object i position(i % 37 - 18 + k, int(i / 37) - 13, 60);"
            " object i rotation(0, k * 100, 0); object i scale(1, 1, 1); }\n"
            "  k = 0.5 - k;\n  sleep 16;\n}\n";
    else
        script += "while (1) sleep 1000;\n";
    double fps = 0;
    if (startEngine(script)) {
        Engine& e = *engine;
        const uint32_t t0 = platformTicks();
        while (e.running && e.objectCount < 999 && platformTicks() - t0 < 60000) runMainLoopPass();
        for (uint32_t t = platformTicks(); platformTicks() - t < 500;) runMainLoopPass();
        fps = measureEngineFps(seconds);
    }
    destroyEngine();
    return fps;
}

struct RoundTrip {
    double meanMs = -1, maxMs = -1, frameMs = -1;
};

// "status" at 60 fps, 300 times at random phases, timed by the script.
RoundTrip statusRoundTrip() {
    const std::string script =
        "scene wantfps(60);\nq = load(\"quad\");\nobject q active 1;\nn = status cObjPX(q);\nsleep 1500;\n"
        "sum = 0; most = 0;\n"
        "for (k = 0; k < 300; k++) { sleep random(1, 17); t0 = time; n = status cObjPX(q);"
        " d = time - t0; sum += d; if (d > most) most = d; }\n"
        "object 0 result(sum / 300, most);\n";
    RoundTrip r;
    if (startEngine(script)) {
        const Command* c = runUntilResult();
        if (c) {
            r.meanMs = c->args[0];
            r.maxMs = c->args[1];
            r.frameMs = engine->fps > 0 ? 1000.0 / engine->fps : -1;
        }
    }
    destroyEngine();
    return r;
}

int filledSlots() {
    int n = 0;
    for (const Command& slot : commandRing.slots)
        if (slot.category.load(std::memory_order_acquire) != CATEGORY_FREE) ++n;
    return n;
}

// Milliseconds from removing the runner to its thread joined, the thread
// waiting where `script` leaves it once `filled` slots are taken.
std::vector<double> stopTimes(const char* script, int filled, int trials) {
    std::vector<double> ms;
    Engine e;
    for (int t = 0; t < trials; ++t) {
        startParsedScript(e, parseScriptText(script, std::strlen(script)));
        const uint32_t t0 = platformTicks();
        while (filledSlots() != filled && platformTicks() - t0 < 5000) platformSleep(1);
        platformSleep(10);
        const auto s0 = Clock::now();
        removeScriptRunner(e);
        stopScriptThreads();
        ms.push_back(secondsSince(s0) * 1000);
    }
    return ms;
}

double maxOf(const std::vector<double>& v) {
    double m = 0;
    for (double x : v) m = x > m ? x : m;
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    if (rounds < 1) rounds = 1;
    auto chosen = [&](const char* part) {
        bool any = argc <= 2;
        for (int i = 2; i < argc; ++i) any = any || std::strcmp(argv[i], part) == 0;
        return any;
    };
    char pattern[] = "/tmp/tessark-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    folder = std::string(pattern) + "/";
    writeFile("quad.obj", "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nf 1 2 3\nf 1 3 4\n");

    if (chosen("stop")) std::printf("stop: removing a runner to its thread joined, 20 trials each\n");
    const struct {
        const char* where;
        const char* script;
        int filled;
    } stops[] = {
        {"long loop", "object 0 a; while (1) x++;", 1},
        {"sleep 50", "object 0 a; while (1) sleep 50;", 1},
        {"full ring", "while (1) object 0 a;", ringCapacity},
        {"answer", "object 0 a; n = status q(0); object 0 b;", 2},
    };
    for (const auto& s : stops) {
        if (!chosen("stop")) break;
        const auto ms = stopTimes(s.script, s.filled, 20);
        std::printf("  %-10s median %.2f ms, max %.2f ms\n", s.where, median(ms), maxOf(ms));
    }

    std::vector<double> bare, ring, script;
    for (int r = 0; r < rounds && chosen("throughput"); ++r) {
        bare.push_back(bareRingRate(4000000));
        ring.push_back(engineRingRate(4000000));
        script.push_back(scriptLoopRate(300000));
        std::printf(
            "round %d: bare ring %.0f/s, engine ring alone %.0f/s, script loop in the engine %.0f/s\n", r + 1,
            bare.back(), ring.back(), script.back());
    }
    const double b = median(bare), g = median(ring), s = median(script);
    if (chosen("throughput"))
        std::printf(
            "throughput: script %.0f commands/s; script / bare ring = %.3f; engine ring / bare ring = %.3f\n",
            s, b > 0 ? s / b : 0, b > 0 ? g / b : 0);

    std::vector<double> still, moving;
    for (int r = 0; r < rounds && chosen("objects"); ++r) {
        still.push_back(manyObjectsFps(false, 3));
        moving.push_back(manyObjectsFps(true, 3));
        std::printf("round %d: 999 objects still %.1f fps, moved every frame %.1f fps\n", r + 1, still.back(),
                    moving.back());
    }
    const double fs = median(still), fm = median(moving);
    if (chosen("objects"))
        std::printf("999 moved: %.1f fps against %.1f still, moved / still = %.3f\n", fm, fs,
                    fs > 0 ? fm / fs : 0);

    const RoundTrip t = chosen("roundtrip") ? statusRoundTrip() : RoundTrip{};
    if (chosen("roundtrip"))
        std::printf(
            "round trip of status at 60 fps: mean %.2f ms, max %.0f ms; a frame %.2f ms; mean / (frame + 1 "
            "ms) = %.3f\n",
            t.meanMs, t.maxMs, t.frameMs, t.frameMs > 0 ? t.meanMs / (t.frameMs + 1) : 0);
    std::filesystem::remove_all(pattern);
    return 0;
}
