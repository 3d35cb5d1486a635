// Triangle adjacency: the hash against the pairwise rule it replaces, kept
// here as the reference, on small meshes that exercise each part of it.
#include "models/adjacency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "models/object.h"

namespace {

struct Mesh {
    std::vector<float> positions;
    std::vector<std::vector<uint16_t>> groups;  // triangle indices per material group
};

// The rule as a pass over every pair of triangles: edges o of k and w of m
// (k < m) are shared when their end positions are equal in either
// direction; each match overwrites both entries.
std::vector<TriangleAdjacency> pairwise(const std::vector<float>& p, const std::vector<uint16_t>& idx) {
    const int n = static_cast<int>(idx.size() / 3);
    std::vector<TriangleAdjacency> out(n, TriangleAdjacency{{-1, -1, -1}, 0});
    auto same = [&](int a, int b) {
        return p[3 * a] == p[3 * b] && p[3 * a + 1] == p[3 * b + 1] && p[3 * a + 2] == p[3 * b + 2];
    };
    for (int k = 0; k < n; ++k)
        for (int m = k + 1; m < n; ++m)
            for (int o = 0; o < 3; ++o)
                for (int w = 0; w < 3; ++w) {
                    int a1 = idx[3 * k + o], a2 = idx[3 * k + (o + 1) % 3];
                    int b1 = idx[3 * m + w], b2 = idx[3 * m + (w + 1) % 3];
                    if ((same(a1, b1) && same(a2, b2)) || (same(a1, b2) && same(a2, b1))) {
                        out[k].neighbour[o] = m;
                        out[m].neighbour[w] = k;
                    }
                }
    return out;
}

// A cube of 24 vertices (4 per face, as texture seams split them), 12
// triangles, in one group.
Mesh splitCube() {
    Mesh mesh;
    const float faces[6][4][3] = {
        {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
        {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
        {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}},
        {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
        {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},
        {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
    };
    mesh.groups.emplace_back();
    for (int f = 0; f < 6; ++f) {
        for (const auto& v : faces[f]) mesh.positions.insert(mesh.positions.end(), v, v + 3);
        const uint16_t b = static_cast<uint16_t>(4 * f);
        mesh.groups[0].insert(mesh.groups[0].end(),
                              {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)});
    }
    return mesh;
}

const float nan = std::numeric_limits<float>::quiet_NaN();

// A strip of four triangles over vertices 0..5 (shared edges 1-2, 2-3, 3-4).
const std::vector<uint16_t> strip = {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5};

std::vector<Mesh> fixtures() {
    std::vector<Mesh> all;
    all.push_back(splitCube());
    // The cube's triangles in two groups: edges across the groups have no
    // neighbour.
    Mesh two = splitCube();
    two.groups = {std::vector<uint16_t>(two.groups[0].begin(), two.groups[0].begin() + 18),
                  std::vector<uint16_t>(two.groups[0].begin() + 18, two.groups[0].end())};
    all.push_back(two);
    // Edge 0-1 shared by three triangles (a fin), plus a fourth matching in
    // reverse: the later match wins on both sides.
    all.push_back(
        {{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1}, {{0, 1, 2, 1, 0, 3, 0, 1, 4, 1, 0, 5}}});
    // A degenerate triangle (two corners at one place) inside a strip.
    all.push_back({{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 1, 1, 0, 2, 1, 0},
                   {{0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5, 3, 4, 4}}});
    // -0 equals 0; a NaN matches nothing, not even itself.
    all.push_back({{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, -0.0f, -0.0f, 1, 0, 1, nan, 0},
                   {{0, 1, 2, 1, 3, 4, 3, 5, 4, 4, 5, 3}}});
    // An ordinary strip.
    all.push_back({{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 2, 0, 1, 2, 0}, {strip}});
    return all;
}

void expectSame(const std::vector<TriangleAdjacency>& want, const TriangleAdjacency* got, int fixture,
                int group) {
    for (size_t t = 0; t < want.size(); ++t)
        for (int e = 0; e < 3; ++e)
            EXPECT_EQ(got[t].neighbour[e], want[t].neighbour[e])
                << "fixture " << fixture << " group " << group << " triangle " << t << " edge " << e;
}

TEST(Adjacency, HashAgreesWithThePairwiseRule) {
    const std::vector<Mesh> all = fixtures();
    for (size_t f = 0; f < all.size(); ++f) {
        const Mesh& mesh = all[f];
        for (size_t g = 0; g < mesh.groups.size(); ++g) {
            Material m;
            std::vector<uint16_t> indices = mesh.groups[g];
            m.indices = indices.data();
            m.faceCount = static_cast<int32_t>(indices.size() / 3);
            std::vector<TriangleAdjacency> got(m.faceCount);
            ASSERT_TRUE(findNeighbours(m, mesh.positions.data(),
                                       static_cast<int32_t>(mesh.positions.size() / 3), got.data()));
            expectSame(pairwise(mesh.positions, indices), got.data(), static_cast<int>(f),
                       static_cast<int>(g));
            m.indices = nullptr;
        }
    }
}

TEST(Adjacency, FixturesMeanWhatTheySay) {
    const std::vector<Mesh> all = fixtures();
    // The split cube is closed; cut into groups, the cut edges are open.
    auto open = [](const std::vector<TriangleAdjacency>& a) {
        int count = 0;
        for (const auto& t : a)
            for (int n : t.neighbour) count += n == -1;
        return count;
    };
    EXPECT_EQ(open(pairwise(all[0].positions, all[0].groups[0])), 0);
    EXPECT_GT(open(pairwise(all[1].positions, all[1].groups[0])), 0);
    // The fin: edge 0 of the first triangle ends at the last one that shares it.
    EXPECT_EQ(pairwise(all[2].positions, all[2].groups[0])[0].neighbour[0], 3);
    EXPECT_EQ(pairwise(all[2].positions, all[2].groups[0])[3].neighbour[0], 2);
    // Vertex 4 at (-0, 1, 0) joins vertex 2 at (0, 1, 0); the edge through
    // the NaN corner joins nothing, though both triangles use one vertex.
    auto signedZero = pairwise(all[4].positions, all[4].groups[0]);
    EXPECT_EQ(signedZero[0].neighbour[1], 1);
    EXPECT_EQ(signedZero[2].neighbour[1], -1);
}

TEST(Adjacency, MadeOnlyWhereMissingAndFreedWithTheMesh) {
    cObject o;
    o.surfaceCount = 1;
    o.surfaces = new Surface[1];
    Surface& s = o.surfaces[0];
    s.vertexCount = 6;
    s.vertices = new float[18]{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 2, 0, 1, 2, 0};
    s.materialCount = 2;
    s.materials = new Material[2];
    for (int k = 0; k < 2; ++k) {
        Material& m = s.materials[k];
        m.faceCount = 4;
        m.indices = new uint16_t[12];
        std::copy(strip.begin(), strip.end(), m.indices);
    }
    auto* kept = new TriangleAdjacency[4]{};
    kept[0].neighbour[0] = 77;
    s.materials[0].adjacency = kept;
    EXPECT_TRUE(prepareAdjacency(o));
    EXPECT_EQ(s.materials[0].adjacency, kept);
    EXPECT_EQ(kept[0].neighbour[0], 77) << "an existing table is kept";
    ASSERT_NE(s.materials[1].adjacency, nullptr);
    EXPECT_EQ(s.materials[1].adjacency[0].neighbour[1], 1);
    releaseMesh(o);  // the sanitizer build reports a table left behind
    EXPECT_EQ(o.surfaces, nullptr);
}

}  // namespace
