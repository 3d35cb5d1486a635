// The demo scene as shipped against the same scene without glow, bloom,
// shadows and CSG, as whole headless runs of the real binary on the fixed
// step: milliseconds per frame from a short and a long run (start-up and
// loading drop out) and their ratio, then the per-pass profile (--profile)
// of a third run of each, side by side. The timed runs are not profiled:
// the profiler waits for the GL at the end of every pass.
//
//   demo_bench [short frames] [long frames]   (default 60 and 160)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/engine_run.h"

namespace {

// The lines that switch the four effects on in the demo's script.
const char* const effectLines[] = {"glow 0 active 1;", "bloom 0 active 1;", "shadow crateShadow active 1;",
                                   "csg bite active 1;"};

// Copies the demo's data folder (links followed) to `to`; without `effects`
// the script loses the lines that switch the four effects on.
bool copyDemo(const std::string& to, bool effects) {
    std::error_code error;
    std::filesystem::copy(TESSARK_DEMO_DATA, to, std::filesystem::copy_options::recursive, error);
    if (error) return false;
    std::ifstream in(to + "/script.txt");
    std::stringstream kept;
    for (std::string line; std::getline(in, line);) {
        bool drop = false;
        for (const char* e : effectLines) drop = drop || (!effects && line.find(e) != std::string::npos);
        if (!drop) kept << line << '\n';
    }
    in.close();
    std::ofstream(to + "/script.txt") << kept.str();
    return true;
}

// Wall-clock seconds of a headless run of `frames` frames with standard
// output in `output`; -1 on failure.
double runSeconds(const std::string& folder, int frames, const std::string& output, bool profile) {
    std::vector<std::string> words = {"--data", folder + "/", "--headless",          "--fixed-step",
                                      "20",     "--frames",   std::to_string(frames)};
    if (profile) words.push_back("--profile");
    return timedEngineRun(words, output.c_str());
}

std::vector<std::string> lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const int shortRun = argc > 1 ? std::atoi(argv[1]) : 60, longRun = argc > 2 ? std::atoi(argv[2]) : 160;
    if (shortRun < 1 || longRun <= shortRun) return 1;
    char pattern[] = "/tmp/tessark-demo-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string root = pattern;
    const struct {
        const char* name;
        bool effects;
    } variants[] = {{"as shipped", true}, {"without glow, bloom, shadows, CSG", false}};
    double ms[2] = {};
    for (int v = 0; v < 2; ++v) {
        const std::string folder = root + "/" + std::to_string(v);
        if (!copyDemo(folder, variants[v].effects)) return 1;
        const double a = runSeconds(folder, shortRun, folder + "/short.txt", false);
        const double b = runSeconds(folder, longRun, folder + "/long.txt", false);
        if (a < 0 || b < 0 || runSeconds(folder, longRun, folder + "/profile.txt", true) < 0) return 1;
        ms[v] = (b - a) * 1000.0 / (longRun - shortRun);
        std::printf("%-36s %.2f ms a frame\n", variants[v].name, ms[v]);
        std::fflush(stdout);
    }
    std::printf("as shipped / without the four = %.3f (goal at most 1.3)\n", ms[0] / ms[1]);
    std::printf("profile (mean and 95th percentile, ms): as shipped | without\n");
    const std::vector<std::string> with = lines(root + "/0/profile.txt"),
                                   without = lines(root + "/1/profile.txt");
    // The lines of the run without, less the names the first column shows.
    for (size_t i = 0; i < with.size(); ++i) {
        const std::string other = i < without.size() && without[i].size() > 20 ? without[i].substr(20) : "";
        std::printf("%-44s | %s\n", with[i].c_str(), other.c_str());
    }
    std::filesystem::remove_all(root);
    return 0;
}
