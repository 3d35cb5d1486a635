// Looking up an element's target; see object_lookup.h.
#include "elements/object_lookup.h"

#include "core/engine.h"
#include "core/slots.h"
#include "models/object.h"

cObject* objectAt(const Engine& e, int32_t index) { return slotsOf(e.objects, e.objectCount).at(index); }

// Null stands for a missing object as well as a bad surface number, so callers need one test.
Surface* surfaceAt(const Engine& e, int32_t index, int32_t surface) {
    cObject* o = objectAt(e, index);
    // Valid numbers run from 0 to surfaceCount - 1: with 4 surfaces, 4 gives null.
    if (!o || surface < 0 || surface >= o->surfaceCount || !o->surfaces) return nullptr;
    return &o->surfaces[surface];
}

float* vertexAt(const Engine& e, int32_t index, int32_t surface, int32_t vertex) {
    Surface* s = surfaceAt(e, index, surface);
    if (!s || !s->vertices || vertex < 0 || vertex >= s->vertexCount) return nullptr;
    // Coordinates are packed three floats to a vertex, so vertex 5 starts at float 15.
    return s->vertices + 3 * vertex;
}

// `material` counts within the surface's own array.
Material* materialAt(const Engine& e, int32_t index, int32_t surface, int32_t material) {
    Surface* s = surfaceAt(e, index, surface);
    if (!s || !s->materials || material < 0 || material >= s->materialCount) return nullptr;
    return &s->materials[material];
}
