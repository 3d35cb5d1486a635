// Command-line options of the engine binary: reading argv into the
// RunOptions record (core/run_options.h) and preparing the record folder.
#pragma once
#include <cstddef>

#include "core/run_options.h"

constexpr const char* runUsage =
    "usage: tessark [--data DIR] [--headless] [--fixed-step MS] [--seed N] [--record DIR] [--frames N] "
    "[--hash] [--watch] [--profile] [--samples N]";

// What --help prints after the usage line.
constexpr const char* runHelp =
    "       tessark --check [--data DIR]\n"
    "       tessark --help\n"
    "\n"
    "Plays the scene that script.txt of the data folder describes.\n"
    "  --data DIR       the data folder (default: Data/ beside the executable)\n"
    "  --headless       render off-screen, without a window or X server\n"
    "  --fixed-step MS  a virtual clock that moves MS milliseconds a frame; the script\n"
    "                   runs in lock step with the frames\n"
    "  --seed N         start both random generators from N\n"
    "  --record DIR     write every frame as DIR/frame000001.png ...\n"
    "  --frames N       stop after N frames; on the wall clock they count from the\n"
    "                   script's first sleep (or its end)\n"
    "  --hash           print \"frame N time T hash H\" for every frame\n"
    "  --watch          play on and reload script.txt whenever it is saved\n"
    "  --profile        print each frame pass's mean and 95th-percentile time at exit\n"
    "  --samples N      N samples a pixel (multisampling), 0 for none; default 2, or\n"
    "                   none on a software renderer\n"
    "  --check          only check script.txt (no window): file:line:column: messages,\n"
    "                   status 0 when it has no error, 1 otherwise\n"
    "  --help           print this text\n"
    "Exit status: 0 the scene ended, 1 no window or context, 2 a bad command line,\n"
    "3 a headless run whose script failed.\n";

// Reads argv[1..argc-1] into *out. False with a reason in `error` for an
// unknown option, a missing value, a value that is not a whole number in
// range (steps and frame counts from 1, seeds from 0 to 2^32 - 1, samples
// from 0 to 16) or a
// repeated option.
bool parseRunOptions(int argc, char** argv, RunOptions* out, char* error, size_t errorCapacity);

// Makes the record folder when it is missing and checks that a file can be
// written in it; false with a reason in `error` otherwise.
bool prepareRecordFolder(const char* folder, char* error, size_t errorCapacity);

// Whether the folder given with --data exists (a missing folder would play an
// empty scene); false with a reason in `error` otherwise.
bool checkDataFolder(const char* folder, char* error, size_t errorCapacity);
