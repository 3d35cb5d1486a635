// Checked lookups of objects, surfaces, materials and vertices by number:
// commands and elements name them by number, and object slots are reused,
// so every use looks its target up through these, never keeping a pointer
// into an object between frames.
#pragma once
#include <cstdint>

struct Engine;
struct cObject;
struct Surface;
struct Material;

// Surface `surface` of `o`; null when it does not exist.
Surface* surfaceOf(cObject& o, int32_t surface);
// Material `material` of surface `surface` of `o`; null when either does not exist.
Material* materialOf(cObject& o, int32_t surface, int32_t material);

// The object in slot `index`; null for an empty or out-of-range slot.
cObject* objectAt(const Engine& e, int32_t index);
// Surface `surface` of object `index`; null when either does not exist.
Surface* surfaceAt(const Engine& e, int32_t index, int32_t surface);
// The position (3 floats) of vertex `vertex` of that surface; null when the
// object, the surface or the vertex does not exist.
float* vertexAt(const Engine& e, int32_t index, int32_t surface, int32_t vertex);
// Material `material` of that surface; null when any of the three does not exist.
Material* materialAt(const Engine& e, int32_t index, int32_t surface, int32_t material);
