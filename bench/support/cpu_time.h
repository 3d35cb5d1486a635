// Timing helpers of the benchmarks: CPU time of the calling thread and the
// median of a run's figures.
#pragma once
#include <algorithm>
#include <ctime>
#include <vector>

// CPU time of the calling thread in milliseconds.
inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The median of `v` (the upper one of an even count), 0 when empty.
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}
