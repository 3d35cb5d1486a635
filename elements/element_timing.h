// The schedule of timed elements: each keeps the clock value (ms) at which
// its next step is due and steps at a fixed interval of the engine clock,
// whatever the frame rate. A late step does not catch up: the next one is
// due an interval after the step that ran.
#pragma once
#include <cstdint>

// When a step falls due: most elements step once the clock has reached the
// tick (clock >= nextTick); some step only once it has passed it
// (clock > nextTick).
enum StepDue : uint8_t { DUE_AT_TICK, DUE_AFTER_TICK };

// The tick an interval after `clock`, held at the largest clock value when
// it would not fit (and at the smallest for a negative interval).
inline int32_t tickAfter(int32_t clock, int32_t interval) {
    const int64_t next = int64_t{clock} + interval;
    return next > INT32_MAX ? INT32_MAX : next < INT32_MIN ? INT32_MIN : static_cast<int32_t>(next);
}

// Whether a step is due at `clock` (by `due`); when it is, the next step is
// scheduled at tickAfter(clock, interval).
inline bool takeStep(int32_t clock, int32_t& nextTick, int32_t interval, StepDue due = DUE_AT_TICK) {
    if (due == DUE_AT_TICK ? clock < nextTick : clock <= nextTick) return false;
    nextTick = tickAfter(clock, interval);
    return true;
}
