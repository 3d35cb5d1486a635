// Triangle adjacency; see adjacency.h.
//
// Every edge gets a key: its two end positions, the smaller first (so that
// both directions give the same key), with -0 turned into 0. Edges with
// equal keys are shared. One pass puts each edge into an open-addressing
// table of key groups, keeping for each group the two highest distinct
// triangles in it; a second pass gives each edge the group's highest
// triangle, or the second highest when the edge's own triangle is the
// highest, which is what the pairwise rule leaves there.
#include "models/adjacency.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "models/object.h"

namespace {

struct EdgeKey {
    float p[6];
};

// The key of edge `edge` of triangle `t`; false when it matches nothing (a
// NaN coordinate, or an index outside the surface).
bool edgeKey(const Material& m, const float* vertices, int32_t vertexCount, int32_t t, int edge,
             EdgeKey& key) {
    const int32_t a = m.indices[3 * t + edge], b = m.indices[3 * t + (edge + 1) % 3];
    if (a >= vertexCount || b >= vertexCount) return false;
    float pa[3], pb[3];
    for (int i = 0; i < 3; ++i) {
        pa[i] = vertices[3 * a + i] + 0.0f;  // -0 + 0 is +0
        pb[i] = vertices[3 * b + i] + 0.0f;
        if (std::isnan(pa[i]) || std::isnan(pb[i])) return false;
    }
    bool aFirst = true;
    for (int i = 0; i < 3; ++i)
        if (pa[i] != pb[i]) {
            aFirst = pa[i] < pb[i];
            break;
        }
    std::memcpy(key.p, aFirst ? pa : pb, sizeof pa);
    std::memcpy(key.p + 3, aFirst ? pb : pa, sizeof pb);
    return true;
}

bool sameKey(const EdgeKey& x, const EdgeKey& y) {
    for (int i = 0; i < 6; ++i)
        if (x.p[i] != y.p[i]) return false;
    return true;
}

uint32_t hashKey(const EdgeKey& k) {
    uint32_t h = 2166136261u;
    for (float f : k.p) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        h = (h ^ bits) * 16777619u;
        h ^= h >> 15;
    }
    return h;
}

// Edges with one key: the two highest distinct triangles among them.
struct EdgeGroup {
    EdgeKey key;
    int32_t highest;
    int32_t second;  // -1 while only one triangle is in the group
};

}  // namespace

bool findNeighbours(const Material& m, const float* vertices, int32_t vertexCount, TriangleAdjacency* out) {
    for (int32_t t = 0; t < m.faceCount; ++t) out[t] = {{-1, -1, -1}, 0};
    const int64_t edges = int64_t{m.faceCount} * 3;
    if (edges == 0 || !m.indices || !vertices) return true;
    uint32_t capacity = 16;
    while (capacity < 2 * edges) capacity *= 2;
    std::unique_ptr<int32_t[]> table(new (std::nothrow) int32_t[capacity]);
    std::unique_ptr<EdgeGroup[]> groups(new (std::nothrow) EdgeGroup[edges]);
    std::unique_ptr<int32_t[]> groupOf(new (std::nothrow) int32_t[edges]);
    if (!table || !groups || !groupOf) return false;
    std::fill(table.get(), table.get() + capacity, -1);

    int32_t groupCount = 0;
    for (int32_t t = 0; t < m.faceCount; ++t)
        for (int e = 0; e < 3; ++e) {
            EdgeKey key;
            int32_t& group = groupOf[3 * t + e];
            group = -1;
            if (!edgeKey(m, vertices, vertexCount, t, e, key)) continue;
            uint32_t slot = hashKey(key) & (capacity - 1);
            while (table[slot] >= 0 && !sameKey(groups[table[slot]].key, key))
                slot = (slot + 1) & (capacity - 1);
            if (table[slot] < 0) {
                table[slot] = groupCount;
                groups[groupCount++] = {key, t, -1};
            }
            group = table[slot];
            // Triangles arrive in ascending order.
            EdgeGroup& g = groups[group];
            if (t != g.highest) {
                g.second = g.highest;
                g.highest = t;
            }
        }

    for (int32_t t = 0; t < m.faceCount; ++t)
        for (int e = 0; e < 3; ++e) {
            const int32_t group = groupOf[3 * t + e];
            if (group < 0) continue;
            const EdgeGroup& g = groups[group];
            out[t].neighbour[e] = g.highest != t ? g.highest : g.second;
        }
    return true;
}

bool prepareAdjacency(cObject& o) {
    bool complete = true;
    for (int s = 0; s < o.surfaceCount && o.surfaces; ++s) {
        Surface& surface = o.surfaces[s];
        for (int k = 0; k < surface.materialCount && surface.materials; ++k) {
            Material& mat = surface.materials[k];
            if (mat.adjacency || mat.faceCount <= 0) continue;
            auto* table = new (std::nothrow) TriangleAdjacency[mat.faceCount];
            if (!table || !findNeighbours(mat, surface.vertices, surface.vertexCount, table)) {
                delete[] table;
                complete = false;
                continue;
            }
            mat.adjacency = table;
        }
    }
    return complete;
}
