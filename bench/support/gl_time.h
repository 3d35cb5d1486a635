// Timing of GL work in the benchmarks: wall time up to glFinish.
#pragma once
#include <GL/gl.h>

#include <chrono>
#include <vector>

#include "bench/support/cpu_time.h"

// Milliseconds of `draw` followed by glFinish (the GL queue emptied first),
// median of `runs`.
template <typename Draw>
double timeDraw(int runs, Draw draw) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> ms;
    for (int k = 0; k < runs; ++k) {
        glFinish();
        const auto t0 = Clock::now();
        draw();
        glFinish();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return median(ms);
}
