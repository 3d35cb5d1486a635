// Making and freeing scene elements, written once for every class: a slot
// class keeps its elements in an Engine slot array (slots.h), a single
// class in one Engine pointer.
//
// Allocation policy, the same for all classes: an element is made with
// non-throwing new; when memory runs out, or the class's own set-up fails,
// nothing is kept and creation reports failure as the class's "new" does
// (-1 for a slot class, 0 for a single class). Deleting clears the element's
// `active` flag, lets the class release what the element holds, empties its
// place and frees it.
#pragma once
#include <cstdint>
#include <new>
#include <type_traits>

#include "core/slots.h"

// Makes an element in the lowest empty slot of `items`: `init(element)` sets
// it up and returns false when it cannot (the element is then freed). Returns
// the slot, or -1 when the array is full, memory runs out or `init` fails.
template <typename T, int N, typename Init>
int createSlotElement(T* (&items)[N], int32_t& count, Init init) {
    auto slots = slotsOf(items, count);
    if (slots.lowestEmpty() < 0) return -1;
    T* element = new (std::nothrow) T;
    if (!element) return -1;
    if constexpr (std::is_same_v<decltype(init(*element)), bool>) {
        if (!init(*element)) {
            delete element;
            return -1;
        }
    } else {
        init(*element);
    }
    return slots.add(element);
}

// Deletes the element in `slot`, if any: the slot is emptied, `active` :=
// false, `release(element)` frees what it holds, and the element is freed.
template <typename T, int N, typename Release>
void deleteSlotElement(T* (&items)[N], int32_t& count, int32_t slot, Release release) {
    T* element = slotsOf(items, count).take(slot);
    if (!element) return;
    element->active = false;
    release(*element);
    delete element;
}

// Makes the single element of a class into `member` when there is none.
// Returns 1 when it was made, 0 when one exists or memory runs out.
template <typename T, typename Init>
int createSingleElement(T*& member, Init init) {
    if (member) return 0;
    T* element = new (std::nothrow) T;
    if (!element) return 0;
    init(*element);
    member = element;
    return 1;
}

// Deletes the single element in `member`, if any: `active` := false,
// `release(element)` frees what it holds, then `member` := null and the
// element is freed.
template <typename T, typename Release>
void deleteSingleElement(T*& member, Release release) {
    T* element = member;
    if (!element) return;
    element->active = false;
    release(*element);
    member = nullptr;
    delete element;
}
