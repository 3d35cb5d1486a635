// Mesh preparation: face and vertex normals, bounding boxes and per-corner
// tangent frames of an object's surfaces, computed after a model is read and
// whenever the mesh or its winding changes.
#pragma once
#include <cstdint>

struct Engine;
struct cObject;

// The scratch of the normal pass, kept by a caller that recomputes the
// normals of the same mesh again and again (an animator that scales it at
// every step): one use counter per vertex of the largest surface seen.
// Empty until first used; the owner frees it with releaseNormalScratch.
struct NormalScratch {
    int32_t* uses = nullptr;
    int32_t capacity = 0;
};

// Face normals (unit, negated for GL_CW winding; zero for degenerate
// triangles) and vertex normals (the average of the face normals of the
// triangles that use the vertex; zero for an unused vertex). Then tangent
// space when normal maps are on and the object is normal-mapped. False when
// memory ran out for a surface, whose normals are then left as they were.
bool computeNormals(const Engine& e, cObject& object);
// The same, with the counters in `scratch` (grown only for a surface larger
// than any before) and a normal-mapped object's tangent frames rewritten in
// place where it has them: once the scratch and the frames exist, a call
// allocates nothing. False when growing the scratch failed for a surface,
// whose normals are then left as they were.
bool recomputeNormals(const Engine& e, cObject& object, NormalScratch& scratch);
void releaseNormalScratch(NormalScratch& scratch);
// Surface and object bounding boxes from the vertex coordinates truncated
// toward zero; an object without surfaces keeps the inverted start box.
void computeBounds(cObject& object);
// Per-corner tangents and binormals, only when normal maps are on and the
// object is normal-mapped.
void computeTangentSpace(const Engine& e, cObject& object);
