// The pseudo-random generator of scripts and of the render thread: a 32-bit
// linear congruential state, state := state * 214013 + 2531011 (mod 2^32),
// drawing bits 16 to 30 of the new state, 0 to 32767. Each thread keeps a
// state of its own, so the two never share one.
#pragma once
#include <cstdint>

inline int32_t nextRandom(uint32_t& state) {
    state = state * 214013u + 2531011u;
    return static_cast<int32_t>((state >> 16) & 0x7fff);
}
