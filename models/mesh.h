// Mesh preparation: face and vertex normals, bounding boxes and per-corner
// tangent frames of an object's surfaces, computed after a model is read and
// whenever the mesh or its winding changes.
#pragma once

struct Engine;
struct cObject;

// Face normals (unit, negated for GL_CW winding; zero for degenerate
// triangles) and vertex normals (the average of the face normals of the
// triangles that use the vertex; zero for an unused vertex). Then tangent
// space when normal maps are on and the object is normal-mapped. False when
// memory ran out for a surface, whose normals are then left as they were.
bool computeNormals(const Engine& e, cObject& object);
// Surface and object bounding boxes from the vertex coordinates truncated
// toward zero; an object without surfaces keeps the inverted start box.
void computeBounds(cObject& object);
// Per-corner tangents and binormals, only when normal maps are on and the
// object is normal-mapped.
void computeTangentSpace(const Engine& e, cObject& object);
