// Frames per second of the running engine, driven by its own main loop.
#pragma once
#include <cstdint>

#include "core/engine.h"
#include "engine/main_loop.h"
#include "platform/platform.h"

// Runs main-loop passes and times them from the end of a first frame to the
// end of the last: at least `seconds` and at least five frames, since a
// frame may take long. 0 when the engine stops first.
inline double measureEngineFps(double seconds) {
    Engine& e = *engine;
    uint32_t limit = static_cast<uint32_t>(seconds * 1000);
    int start = -1, seen = e.framesRendered;
    uint32_t t0 = 0, t1 = 0;
    while (e.running && (start < 0 || t1 - t0 < limit || e.framesRendered - start < 5)) {
        runMainLoopPass();
        if (e.framesRendered == seen) continue;
        seen = e.framesRendered;
        t1 = platformTicks();
        if (start < 0) {
            start = seen;
            t0 = t1;
        }
    }
    return e.running && t1 > t0 ? (e.framesRendered - start) * 1000.0 / (t1 - t0) : 0.0;
}
