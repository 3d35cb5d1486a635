// Surfaces that water and fluids animate as square grids of heights: the
// grid of a surface, the binding of an element to it, the grid's normals and
// its triangle list.
//
// A surface of V vertices is read as an n x n grid, n = trunc(sqrt(V)):
// vertex (x, y) is vertex x + n * y (x the column, y the row) and its height
// is the vertex's y coordinate. Vertices past n * n belong to no grid cell.
#pragma once
#include <cstdint>

struct Engine;
struct cObject;
struct Surface;

// n of a surface of `vertexCount` vertices: trunc(sqrt(V)), 0 for V <= 0.
int32_t gridSizeOf(int32_t vertexCount);

// The mesh an element is bound to, named by object slot and surface number,
// with what tells it from another mesh put in the same slot later: the
// object's serial and the surface's vertex count.
struct GridTarget {
    cObject* object = nullptr;
    Surface* surface = nullptr;
};
// The object and surface bound as (objectIndex, surfaceIndex, serial,
// vertexCount) while they still exist as bound: both null when the slot is
// empty, holds another object, the surface is missing, its vertex count
// differs or it has no vertex array. Looked up afresh at every use.
GridTarget boundTarget(const Engine& e, int32_t objectIndex, int32_t surfaceIndex, uint32_t serial,
                       int32_t vertexCount);
// The surface `surfaceIndex` of object `objectIndex` as binding finds it
// (with its object), or nulls when either is missing or the surface has no
// vertex array.
GridTarget bindableTarget(const Engine& e, int32_t objectIndex, int32_t surfaceIndex);

// Vertex normals of the n x n grid of `s`: for each grid vertex,
// (R - L) x (D - U) with L, R its left and right neighbours in the row and
// U, D the ones above and below in the column (the vertex itself where a
// neighbour would leave the grid), normalised unless its length is 0. The
// sign follows the grid's layout, not the triangles' winding. Vertices past
// n * n keep their normals; a surface without normals is left alone.
void computeGridNormals(Surface& s, int32_t n);

// Rewrites the triangles of the first material of `s` as strips of the n x n
// grid: triangles 2q and 2q + 1 become (q, q + 1, q + n + 1) and
// (q, q + n + 1, q + n) for q = 0, 1, ... as long as both triangles exist
// and all their indices are below the surface's vertex count; q runs on
// across row ends. The remaining triangles (an odd last one among them) keep
// their indices. Returns the number of triangles rewritten.
int32_t rewriteGridTriangles(Surface& s, int32_t n);
