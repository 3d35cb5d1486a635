// The engine's run settings as the command line gave them, held in the
// Engine record (engine/run_options.h reads them from argv).
//
//   tessark [--data DIR] [--headless] [--fixed-step MS] [--seed N]
//           [--record DIR] [--frames N] [--hash] [--watch] [--profile]
//           [--samples N]
//   tessark --check [--data DIR]
//   tessark --help
//
// Without any of the options after --data the engine runs as it always has:
// a window, the wall clock, generators seeded from the time.
#pragma once
#include <cstdint>

struct RunOptions {
    const char* dataFolder = nullptr;  // null: the executable's folder + "Data/"
    bool headless = false;             // off-screen surface, no window system
    uint32_t fixedStep = 0;            // virtual milliseconds per frame; 0: wall clock
    bool hasSeed = false;
    uint32_t seed = 0;                   // both random generators start from it
    const char* recordFolder = nullptr;  // every frame as frame%06d.png there
    int64_t frameLimit = 0;              // stop after this many frames; 0: no limit
    bool hashFrames = false;             // one line per frame on standard output
    bool watch = false;                  // reload script.txt whenever it is saved
    bool profile = false;                // print the per-pass profile at exit
    int32_t samples = -1;                // samples per pixel, 0: none; -1: the engine's choice
    bool check = false;                  // only check script.txt, without a window
    bool help = false;                   // only print the usage
};
