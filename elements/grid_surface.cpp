// Grid surfaces; see grid_surface.h.
#include "elements/grid_surface.h"

#include <cmath>

#include "models/object.h"
#include "models/object_lookup.h"

int32_t gridSizeOf(int32_t vertexCount) {
    // A count of 10 gives n = 3, which leaves vertex 9 outside the grid.
    if (vertexCount <= 0) return 0;
    auto n = static_cast<int32_t>(std::sqrt(static_cast<double>(vertexCount)));
    // sqrt of an exact square is exact in double; guard the last bit anyway.
    while (int64_t{n} * n > vertexCount) --n;
    while (int64_t{n + 1} * (n + 1) <= vertexCount) ++n;
    return n;
}

GridTarget bindableTarget(const Engine& e, int32_t objectIndex, int32_t surfaceIndex) {
    Surface* s = surfaceAt(e, objectIndex, surfaceIndex);
    if (!s || !s->vertices) return {};
    return {objectAt(e, objectIndex), s};
}

GridTarget boundTarget(const Engine& e, int32_t objectIndex, int32_t surfaceIndex, uint32_t serial,
                       int32_t vertexCount) {
    GridTarget t = bindableTarget(e, objectIndex, surfaceIndex);
    // The count must match because callers index by the count they saved when binding: a fluid's
    // step writes that many heights into the vertices.
    if (!t.surface || t.object->serial != serial || t.surface->vertexCount != vertexCount) return {};
    return t;
}

void computeGridNormals(Surface& s, int32_t n) {
    // With n * n within the vertex count, k + n and k + 1 below stay inside the arrays.
    if (!s.normals || !s.vertices || n <= 0 || int64_t{n} * n > s.vertexCount) return;
    const float* v = s.vertices;
    float* normals = s.normals;
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) {
            const int32_t k = x + n * y;
            // On a border the vertex stands in for the missing neighbour, giving a one-sided
            // difference.
            const float* l = v + 3 * (x > 0 ? k - 1 : k);
            const float* r = v + 3 * (x < n - 1 ? k + 1 : k);
            const float* u = v + 3 * (y > 0 ? k - n : k);
            const float* d = v + 3 * (y < n - 1 ? k + n : k);
            const float a0 = r[0] - l[0], a1 = r[1] - l[1], a2 = r[2] - l[2];
            const float b0 = d[0] - u[0], b1 = d[1] - u[1], b2 = d[2] - u[2];
            // On a flat grid of unit spacing, x growing with the column and z with the row, an
            // inner vertex has a = (2, 0, 0) and b = (0, 0, 2), so c = (0, -4, 0) and the normal
            // is (0, -1, 0).
            float c0 = a1 * b2 - a2 * b1, c1 = a2 * b0 - a0 * b2, c2 = a0 * b1 - a1 * b0;
            const float length = std::sqrt(c0 * c0 + c1 * c1 + c2 * c2);
            // A 1 x 1 grid has a = b = 0, and dividing would yield NaN.
            if (length != 0.0f) c0 /= length, c1 /= length, c2 /= length;
            normals[3 * k] = c0, normals[3 * k + 1] = c1, normals[3 * k + 2] = c2;
        }
}

int32_t rewriteGridTriangles(Surface& s, int32_t n) {
    if (s.materialCount < 1 || !s.materials || !s.materials[0].indices || n < 0) return 0;
    Material& m = s.materials[0];
    int32_t q = 0;
    // Indices are 16 bits wide: a grid past them is rewritten no further.
    const int64_t limit = s.vertexCount < int64_t{UINT16_MAX} + 1 ? s.vertexCount : int64_t{UINT16_MAX} + 1;
    // As n >= 0, q + n + 1 is the largest index of the pair, so testing it covers all six. With n
    // = 3, 9 vertices and 9 faces, q runs from 0 to 3 and face 8 stays.
    for (; 2 * int64_t{q} + 1 < m.faceCount && int64_t{q} + n + 1 < limit; ++q) {
        const auto a = static_cast<uint16_t>(q), b = static_cast<uint16_t>(q + 1),
                   c = static_cast<uint16_t>(q + n + 1), d = static_cast<uint16_t>(q + n);
        const uint16_t pair[6] = {a, b, c, a, c, d};
        for (int i = 0; i < 6; ++i) m.indices[6 * q + i] = pair[i];
    }
    return 2 * q;
}
