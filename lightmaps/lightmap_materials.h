// The light-map order: which materials get light maps and their numbers.
// Objects in slot order, only those that are lit (`unlit` clear) and
// `active`; within an object its surfaces, within a surface its materials.
// Every such material takes the next number, baked or not.
#pragma once
#include <cstdint>

#include "core/engine.h"
#include "core/slots.h"
#include "models/object.h"

inline bool takesLightMaps(const cObject& o) { return !o.unlit && o.active; }

// Calls f(slot, object, surface, material, Material&, number) for every such
// material; numbers count from 1 and run past 254 (the caller skips those).
template <typename F>
void forEachLightMapMaterial(Engine& e, F f) {
    int32_t number = 0;
    slotsOf(e.objects, e.objectCount).each([&](int slot, cObject& o) {
        if (!takesLightMaps(o)) return;
        for (int s = 0; s < o.surfaceCount; ++s)
            for (int m = 0; m < o.surfaces[s].materialCount; ++m)
                f(slot, o, s, m, o.surfaces[s].materials[m], ++number);
    });
}
