// Command-line options of the engine binary.
//
//   tessark [--data DIR] [--headless] [--fixed-step MS] [--seed N]
//           [--record DIR] [--frames N] [--hash] [--watch]
//
// Without any of the options after --data the engine runs as it always has:
// a window, the wall clock, generators seeded from the time.
#pragma once
#include <cstddef>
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
};

constexpr const char* runUsage =
    "usage: tessark [--data DIR] [--headless] [--fixed-step MS] [--seed N] [--record DIR] [--frames N] "
    "[--hash] [--watch]";

// Reads argv[1..argc-1] into *out. False with a reason in `error` for an
// unknown option, a missing value, a value that is not a whole number in
// range (steps and frame counts from 1, seeds from 0 to 2^32 - 1) or a
// repeated option.
bool parseRunOptions(int argc, char** argv, RunOptions* out, char* error, size_t errorCapacity);

// Makes the record folder when it is missing and checks that a file can be
// written in it; false with a reason in `error` otherwise.
bool prepareRecordFolder(const char* folder, char* error, size_t errorCapacity);
