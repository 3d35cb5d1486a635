// The table of element classes: one row per class the engine has, through
// which the dispatcher, "new", "delete", "status" and the removal of
// everything reach it. A category without a row has no elements: its
// commands do nothing, "new" gives -1, "status" 0 and "delete" removes
// nothing.
#pragma once
#include <cstdint>

#include "core/keywords.h"

struct Engine;
struct Command;

struct ElementClass {
    uint8_t category;
    // Whether the element addressed by `slot` exists (single classes ignore it).
    bool (*exists)(const Engine& e, int32_t slot);
    // "new" with the statement's two values: its result (slot or -1; 1 or 0
    // for single classes). Null for a class that "new" does not create.
    int32_t (*create)(Engine& e, float a, float b);
    // "delete": removes the element in `slot`, if any.
    void (*remove)(Engine& e, int32_t slot);
    // Removes every element of the class and sets its count to 0.
    void (*removeAll)(Engine& e);
    // "status": the element's `active` flag; false when it does not exist.
    bool (*active)(const Engine& e, int32_t slot);
    // Runs a command of the class's category on the existing element in
    // `slot`: 0 when handled, 1 when the name holds none of its keywords.
    int (*run)(Engine& e, int32_t slot, const Command& c, int32_t& out);
    // The keywords `run` matches, in its test order.
    KeywordList (*keywords)();
};

// The row of `category`, or null.
const ElementClass* elementClass(int category);
// Every row, in the order in which removing everything removes them.
const ElementClass* elementClasses(int* count);
