// Waiting in tests for something another thread does.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/platform.h"

// Polls `condition` every millisecond for up to `ms`; true when it held.
inline bool waitFor(const std::function<bool()>& condition, uint32_t ms = 5000) {
    const uint32_t start = platformTicks();
    while (!condition()) {
        if (platformTicks() - start > ms) return false;
        platformSleep(1);
    }
    return true;
}
