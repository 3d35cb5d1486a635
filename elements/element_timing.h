// The schedule of timed elements: each keeps the clock value (ms) at which
// its next step is due and steps at a fixed interval of the engine clock,
// whatever the frame rate.
//
// While frames keep up (no frame comes more than an interval after the due
// tick) a step runs at the frame that reaches its tick and the next is due
// an interval after that frame. When a frame comes more than a whole
// interval past the tick, the steps that fell due in between are taken too,
// in order, at their own ticks, and the schedule stays on those ticks; so an element covers the
// same ground in a second of clock at any frame rate. At most one second of
// steps is taken in one frame: after a longer stall the rest is dropped and
// the schedule starts again from the frame.
#pragma once
#include <cstdint>

// When a step falls due: most elements step once the clock has reached the
// tick (clock >= nextTick); some step only once it has passed it
// (clock > nextTick).
enum StepDue : uint8_t { DUE_AT_TICK, DUE_AFTER_TICK };

// The most milliseconds of steps one frame catches up.
constexpr int32_t catchUpLimitMs = 1000;

// The tick an interval after `clock`, held at the largest clock value when
// it would not fit (and at the smallest for a negative interval).
inline int32_t tickAfter(int32_t clock, int32_t interval) {
    const int64_t next = int64_t{clock} + interval;
    return next > INT32_MAX ? INT32_MAX : next < INT32_MIN ? INT32_MIN : static_cast<int32_t>(next);
}

// The steps due in one frame: `count` of them (0: none), step j (0-based)
// standing at clock value at(j).
struct DueSteps {
    int32_t count = 0;
    int32_t first = 0;     // clock value of the first step
    int32_t interval = 0;  // between steps

    int32_t at(int32_t j) const { return tickAfter(first, static_cast<int32_t>(int64_t{j} * interval)); }
};

// The steps due at `clock` (by `due`): the due tick's, and those of the
// later ticks before `clock` that came after `since` (the previous pass's
// clock: an element paused since then runs one step, not its pause); at
// most a second's worth. Moves `nextTick` on past them.
inline DueSteps stepsDue(int32_t clock, int32_t since, int32_t& nextTick, int32_t interval,
                         StepDue due = DUE_AT_TICK) {
    DueSteps s;
    if (due == DUE_AT_TICK ? clock < nextTick : clock <= nextTick) return s;
    s.interval = interval;
    // Ticks nextTick + k * interval, k >= 1, with since < tick < clock.
    int64_t count = 1;
    const int64_t late = int64_t{clock} - nextTick;
    if (interval > 0 && late > 0) {
        const int64_t last = (late - 1) / interval;
        const int64_t passed = int64_t{since} - nextTick;
        const int64_t first = passed >= 0 ? passed / interval + 1 : 1;
        if (last >= first) count = 1 + last - first + 1;
        if (first > 1 && count > 1) {
            // The ticks of a pause are dropped: the schedule starts at the first after it.
            nextTick = tickAfter(nextTick, static_cast<int32_t>((first - 1) * interval));
        }
    }
    if (count == 1) {
        // Keeping up: the step runs now and the next is an interval away.
        s.count = 1;
        s.first = clock;
        nextTick = tickAfter(clock, interval);
        return s;
    }
    const int64_t limit = catchUpLimitMs / interval > 1 ? catchUpLimitMs / interval : 1;
    if (count > limit) {
        // A stall: the last second of steps, up to this frame.
        s.count = static_cast<int32_t>(limit);
        s.first = static_cast<int32_t>(int64_t{clock} - (limit - 1) * interval);
        nextTick = tickAfter(clock, interval);
        return s;
    }
    s.count = static_cast<int32_t>(count);
    s.first = nextTick;
    nextTick = tickAfter(nextTick, static_cast<int32_t>(count * interval));
    return s;
}
