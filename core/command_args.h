// The numbers of one command, read once: every value arrives as a float and
// each handler takes it as a float, an integer (truncated toward zero through
// the shared helper) or a flag.
#pragma once
#include <cstdint>

#include "core/numbers.h"

struct CommandArgs {
    float values[5] = {};

    // Value k, or 0 for k outside 0..4.
    float f(int k) const { return k >= 0 && k < 5 ? values[k] : 0.0f; }
    // Value k truncated toward zero.
    int32_t i(int k) const { return truncToInt(f(k)); }
    // Flag k: its truncated value is not 0.
    bool on(int k) const { return i(k) != 0; }
    // Flag k: its value is not 0.0 (fractions count as set).
    bool nonzero(int k) const { return f(k) != 0.0f; }
};
