// Runs the engine and its floor program alternately, several rounds in one
// process run, and prints each round and the medians with their ratio.
#pragma once
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

// floor() and engine(dataFolder) return frames per second. Arguments of the
// program: [seconds per run] [rounds]. Returns the process exit status.
inline int compareSideBySide(int argc, char** argv, double defaultSeconds,
                             const std::function<double(double)>& floor,
                             const std::function<double(double, const char*)>& engine) {
    double seconds = argc > 1 ? std::atof(argv[1]) : defaultSeconds;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    if (rounds < 1) rounds = 1;
    char pattern[] = "/tmp/tessark-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    std::vector<double> engineFps, floorFps;
    for (int r = 0; r < rounds; ++r) {
        floorFps.push_back(floor(seconds));
        engineFps.push_back(engine(seconds, pattern));
        std::printf("round %d: floor %.1f fps, engine %.1f fps\n", r + 1, floorFps.back(), engineFps.back());
    }
    std::filesystem::remove_all(pattern);
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    double f = median(floorFps), e = median(engineFps);
    std::printf("median: floor %.1f fps, engine %.1f fps, engine / floor = %.3f\n", f, e,
                f > 0 ? e / f : 0.0);
    return 0;
}
