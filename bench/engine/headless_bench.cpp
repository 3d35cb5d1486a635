// Reproducible runs of the real binary, timed as whole processes:
//   - frame time of the 100-object scene (100 grids of 10,000 triangles)
//     headless against the same run in a window of the X display;
//   - frame time with "--record" (every frame read back and written as a
//     PNG at 1200 x 800) against the same headless run without it, and
//     with "--hash" (read-back and hash only), which splits the recording's
//     cost into read-back and encoding.
// A frame's time is the difference of two runs of N1 and N2 frames divided
// by N2 - N1, so start-up and loading drop out. Every run has a fixed step,
// so no frame waits for pacing. Needs DISPLAY for the windowed runs.
//
//   headless_bench [rounds]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/cpu_time.h"
#include "bench/support/engine_run.h"

namespace {

constexpr int gridX = 50, gridY = 100;  // 2 * 50 * 100 = 10,000 triangles
constexpr int objectTotal = 100;
// Each "load" waits for its answer, which comes with one frame: the first
// objectTotal frames load the scene, the timed frames come after.
constexpr int shortRun = objectTotal + 30, longRun = objectTotal + 130;

void writeScene(const std::string& folder) {
    std::ofstream obj(folder + "/grid.obj");
    for (int y = 0; y <= gridY; ++y)
        for (int x = 0; x <= gridX; ++x)
            obj << "v " << static_cast<float>(x) / gridX - 0.5f << ' ' << static_cast<float>(y) / gridY - 0.5f
                << ' ' << 0.05f * ((x + y) % 3) << "\n";
    for (int y = 0; y < gridY; ++y)
        for (int x = 0; x < gridX; ++x) {
            int i = y * (gridX + 1) + x + 1, up = i + gridX + 1;
            obj << "f " << i << ' ' << i + 1 << ' ' << up << "\nf " << i + 1 << ' ' << up + 1 << ' ' << up
                << "\n";
        }
    std::ofstream script(folder + "/script.txt");
    script << "i = 0;\nwhile (i < " << objectTotal
           << ") {\n"
              "    o = load(\"grid\");\n"
              "    object o position((i % 10) - 4.5, (i / 10) - 4.5, 12);\n"
              "    object o diffuse(0.2 + (i % 10) / 12, 0.5, 0.8);\n"
              "    object o active 1;\n"
              "    i += 1;\n"
              "}\n"
              "sleep 10000000;\n";
}

// Wall-clock seconds of one run of the engine with `options`; -1 on failure.
double runSeconds(const std::string& folder, std::vector<std::string> options, bool display) {
    std::vector<std::string> env;
    for (char** v = environ; *v; ++v)
        if (display || std::string(*v).rfind("DISPLAY=", 0) != 0) env.push_back(*v);
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> words = {"--data", folder, "--fixed-step", "20"};
    words.insert(words.end(), options.begin(), options.end());
    return timedEngineRun(words, "/dev/null", envp.data());
}

// Milliseconds per frame of a run with `options`, from a short and a long run.
double frameMs(const std::string& folder, const std::vector<std::string>& options, bool display) {
    auto withFrames = [&](int n) {
        std::vector<std::string> o = options;
        o.push_back("--frames");
        o.push_back(std::to_string(n));
        return o;
    };
    double a = runSeconds(folder, withFrames(shortRun), display);
    double b = runSeconds(folder, withFrames(longRun), display);
    if (a < 0 || b < 0) return -1;
    return (b - a) * 1000.0 / (longRun - shortRun);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    char pattern[] = "/tmp/tessark-headless-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string folder = pattern, frames = folder + "/frames";
    writeScene(folder);
    const bool display = std::getenv("DISPLAY") != nullptr;
    std::vector<double> windowed, headless, recording, hashing;
    for (int r = 0; r < rounds; ++r) {
        headless.push_back(frameMs(folder, {"--headless"}, false));
        if (display) windowed.push_back(frameMs(folder, {}, true));
        recording.push_back(frameMs(folder, {"--headless", "--record", frames}, false));
        hashing.push_back(frameMs(folder, {"--headless", "--hash"}, false));
        std::printf(
            "round %d: headless %.2f ms, window %.2f ms, recording %.2f ms, hashing %.2f ms a frame\n", r + 1,
            headless.back(), display ? windowed.back() : 0.0, recording.back(), hashing.back());
        std::fflush(stdout);
    }
    std::filesystem::remove_all(folder);
    const double h = median(headless), w = median(windowed), rec = median(recording), hash = median(hashing);
    std::printf("median ms a frame: headless %.2f, window %.2f, recording %.2f, read-back and hash %.2f\n", h,
                w, rec, hash);
    if (display) std::printf("headless frames per second / windowed = %.3f\n", w / h);
    std::printf(
        "recording frame time / plain = %.3f (read-back and hash %.3f; PNG encoding and writing %.2f ms)\n",
        rec / h, hash / h, rec - hash);
    return 0;
}
