// Checked lookups of objects and their parts; see object_lookup.h.
#include "models/object_lookup.h"

#include "core/engine.h"
#include "core/slots.h"
#include "models/object.h"

Surface* surfaceOf(cObject& o, int32_t surface) {
    // The array is checked as well as the count, so a surface count without storage also gives
    // null.
    if (surface < 0 || surface >= o.surfaceCount || !o.surfaces) return nullptr;
    return &o.surfaces[surface];
}

Material* materialOf(cObject& o, int32_t surface, int32_t material) {
    // The surface number is checked first; a null here covers every way it can be wrong.
    Surface* s = surfaceOf(o, surface);
    if (!s || !s->materials || material < 0 || material >= s->materialCount) return nullptr;
    return &s->materials[material];
}

cObject* objectAt(const Engine& e, int32_t index) { return slotsOf(e.objects, e.objectCount).at(index); }

Surface* surfaceAt(const Engine& e, int32_t index, int32_t surface) {
    cObject* o = objectAt(e, index);
    // An empty slot ends the lookup here, because surfaceOf takes a reference and needs a real
    // object.
    return o ? surfaceOf(*o, surface) : nullptr;
}

float* vertexAt(const Engine& e, int32_t index, int32_t surface, int32_t vertex) {
    Surface* s = surfaceAt(e, index, surface);
    if (!s || !s->vertices || vertex < 0 || vertex >= s->vertexCount) return nullptr;
    // Positions are packed three floats each, so vertex 4 starts at float 12. The pointer goes
    // into the surface's own array, so writing through it moves the vertex.
    return s->vertices + 3 * vertex;
}

Material* materialAt(const Engine& e, int32_t index, int32_t surface, int32_t material) {
    cObject* o = objectAt(e, index);
    return o ? materialOf(*o, surface, material) : nullptr;
}
