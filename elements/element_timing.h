// The schedule of timed elements: each keeps the clock value (ms) at which
// its next step is due and steps at a fixed interval of the engine clock,
// whatever the frame rate. A late step does not catch up: the next one is
// due an interval after the step that ran.
#pragma once
#include <cstdint>

// Whether a step is due at `clock` (clock >= nextTick); when it is, the next
// step is scheduled at clock + interval (held at the largest clock value
// when that would not fit).
inline bool takeStep(int32_t clock, int32_t& nextTick, int32_t interval) {
    if (clock < nextTick) return false;
    const int64_t next = int64_t{clock} + interval;
    nextTick = next > INT32_MAX ? INT32_MAX : static_cast<int32_t>(next);
    return true;
}
