// Helpers shared by every element slot array: the lowest empty slot, the
// count after a creation or a deletion, range-checked lookups.
#pragma once
#include <cstdint>

// Lowest empty slot of the array, or -1 when all are used.
template <typename T, int N>
int lowestEmptySlot(T* const (&slots)[N]) {
    for (int i = 0; i < N; ++i)
        if (!slots[i]) return i;
    return -1;
}

// The element in `slot`, or null for an empty slot or one outside the array.
template <typename T, int N>
T* slotElement(T* const (&slots)[N], int32_t slot) {
    return slot >= 0 && slot < N ? slots[slot] : nullptr;
}

// After filling `slot`: the count covers it.
inline void countAfterCreate(int32_t& count, int slot) {
    if (slot >= count) count = slot + 1;
}

// After emptying a slot: one more than the highest slot still in use;
// unchanged when none is.
template <typename T, int N>
void countAfterDelete(T* const (&slots)[N], int32_t& count) {
    for (int i = N - 1; i >= 0; --i)
        if (slots[i]) {
            count = i + 1;
            return;
        }
}
