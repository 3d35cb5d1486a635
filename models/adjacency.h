// Triangle adjacency of a mesh, for the silhouettes of shadow volumes: for
// every triangle of a material group, the triangle of the same group across
// each of its edges.
//
// Two edges are shared when their end positions are equal, in either
// direction, compared exactly as floats (-0 equals 0; a NaN equals nothing):
// vertices are matched by position, so split vertices still join. The
// neighbour across an edge that several triangles share is decided as a
// pass over every pair of triangles (k < m, in order) would leave it, each
// match overwriting the last: the highest-numbered sharing triangle above
// this one, else the highest below it. A hash of the edges' end positions
// finds it in one pass per group instead of comparing every pair.
//
// The table lives in the Material (`adjacency`) and is freed with the mesh.
#pragma once
#include <cstdint>

struct cObject;
struct Material;
struct TriangleAdjacency;

// Fills `out` (one entry per triangle of `m`) with the neighbours of the
// group's triangles, all -1 where none; facesLight is cleared. `vertices`
// are the surface's positions, 3 floats each. False when memory for the
// hash ran out; `out` then holds -1 everywhere.
bool findNeighbours(const Material& m, const float* vertices, int32_t vertexCount, TriangleAdjacency* out);

// Makes the adjacency of every material group of the object that has none
// yet. False when memory ran out for a group, which is then left without
// one (and tried again at the next call).
bool prepareAdjacency(cObject& object);
