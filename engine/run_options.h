// Command-line options of the engine binary: reading argv into the
// RunOptions record (core/run_options.h) and preparing the record folder.
#pragma once
#include <cstddef>

#include "core/run_options.h"

constexpr const char* runUsage =
    "usage: tessark [--data DIR] [--headless] [--fixed-step MS] [--seed N] [--record DIR] [--frames N] "
    "[--hash] [--watch] [--profile]";

// Reads argv[1..argc-1] into *out. False with a reason in `error` for an
// unknown option, a missing value, a value that is not a whole number in
// range (steps and frame counts from 1, seeds from 0 to 2^32 - 1) or a
// repeated option.
bool parseRunOptions(int argc, char** argv, RunOptions* out, char* error, size_t errorCapacity);

// Makes the record folder when it is missing and checks that a file can be
// written in it; false with a reason in `error` otherwise.
bool prepareRecordFolder(const char* folder, char* error, size_t errorCapacity);
