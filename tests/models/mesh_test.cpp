// Mesh preparation: face and vertex normals, bounds and tangent frames, on
// meshes built in the test.
#include "models/mesh.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/engine.h"
#include "models/object.h"
#include "models/object_commands.h"
#include "tests/models/mesh_builder.h"

namespace {

// The quad's triangles 0,1,2 and 0,2,3 both run counter-clockwise, so edge (1,0,0) crossed with
// edge (1,1,0) gives (0,0,1) for the first one.
TEST(MeshPreparation, QuadNormalsFollowTheWinding) {
    auto e = std::make_unique<Engine>();
    ObjectPtr o = quad();
    computeNormals(*e, *o);
    const Surface& s = o->surfaces[0];
    expectVec(s.materials[0].faceNormals, 0, 0, 1, "face 0");
    expectVec(s.materials[0].faceNormals + 3, 0, 0, 1, "face 1");
    for (int v = 0; v < 4; ++v) expectVec(s.normals + 3 * v, 0, 0, 1, "vertex");
    // No second computeNormals call follows, so the mode change itself has to turn the stored face
    // and vertex normals round.
    setCullMode(*e, *o, 1);
    EXPECT_EQ(o->frontFace, static_cast<GLenum>(GL_CW));
    expectVec(s.materials[0].faceNormals, 0, 0, -1, "clockwise face");
    expectVec(s.normals + 6, 0, 0, -1, "clockwise vertex");
}

TEST(MeshPreparation, SharedVertexAveragesWithoutRenormalising) {
    auto e = std::make_unique<Engine>();
    ObjectPtr o(new cObject);
    // Two perpendicular triangles sharing vertex 0: one in z = 0, one in x = 0.
    addSurface(*o, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, {{0, 1, 2}, {0, 2, 3}});
    computeNormals(*e, *o);
    const float* n = o->surfaces[0].normals;
    // The two faces have normals (0,0,1) and (1,0,0). Their plain average at vertex 0 is (0.5, 0,
    // 0.5), whose length is sqrt(0.5); a renormalised vector would have length 1.
    EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), std::sqrt(0.5f), 1e-5);
}

TEST(MeshPreparation, BoundsUseTruncatedCoordinatesInCornerOrder) {
    ObjectPtr small(new cObject);
    addSurface(*small, {0.1f, 0.2f, 0.3f, 0.99f, 0.5f, 0.7f, 0.4f, 0.9f, 0.0f}, {{0, 1, 2}});
    computeBounds(*small);
    // Every coordinate lies between 0 and 1 and truncates to 0, so all eight corners fall on the
    // origin.
    for (int c = 0; c < 8; ++c) expectVec(small->localBox[c], 0, 0, 0, "sub-unit box");

    ObjectPtr o(new cObject);
    addSurface(*o, {-1.5f, 2.7f, 3.2f, 4.9f, -2.2f, -0.5f}, {{0, 1, 0}});
    // This surface has one vertex and no material, yet it still widens the object box: the largest
    // x becomes 10, while y 2 and z 3 come from surface 0.
    addSurface(*o, {10, 0, 0}, {});
    computeBounds(*o);
    // Surface 0: x -1..4, y -2..2, z 0..3 (-0.5 truncates to 0).
    const float(*b)[3] = o->surfaces[0].localBox;
    expectVec(b[0], -1, 2, 3, "corner 0");
    expectVec(b[1], 4, 2, 3, "corner 1");
    expectVec(b[2], 4, -2, 3, "corner 2");
    expectVec(b[7], -1, -2, 0, "corner 7");
    expectVec(o->localBox[1], 10, 2, 3, "object box joins the surfaces");

    ObjectPtr empty(new cObject);
    computeBounds(*empty);
    // Corner 1 takes the maximum on all three axes. With no vertex to raise them, the maxima keep
    // their starting value.
    expectVec(empty->localBox[1], -65535, -65535, -65535, "no surfaces: inverted box");
}

TEST(MeshPreparation, TangentsOnlyForNormalMappedObjects) {
    auto e = std::make_unique<Engine>();
    ObjectPtr o = quad();
    float* uv = o->surfaces[0].texCoords;
    const float coords[] = {0, 0, 1, 0, 1, 1, 0, 1};
    std::copy(coords, coords + 8, uv);
    // Normals come first because the frames are checked against them below. The object is not yet
    // normal mapped, so no tangents may appear here.
    computeNormals(*e, *o);
    EXPECT_EQ(o->surfaces[0].materials[0].tangents, nullptr);
    o->normalMapped = true;
    // Both the object's flag and the engine's switch are needed; with the switch off, the call
    // leaves the pointer null.
    e->normalMaps = false;
    computeTangentSpace(*e, *o);
    EXPECT_EQ(o->surfaces[0].materials[0].tangents, nullptr);
    e->normalMaps = true;
    computeTangentSpace(*e, *o);
    const Material& m = o->surfaces[0].materials[0];
    ASSERT_NE(m.tangents, nullptr);
    // Tangents are stored per triangle corner, not per vertex: two triangles with three corners
    // give six entries of three floats.
    for (int corner = 0; corner < 6; ++corner) {
        const float* t = m.tangents + 3 * corner;
        const float* b = m.binormals + 3 * corner;
        // The frame is right-handed about the normal (0, 0, 1).
        EXPECT_GE(t[0] * b[1] - t[1] * b[0], 0) << corner;
        // Absolute components that add up to 1 mean, for a unit vector, that it lies along an
        // axis. The sign is left open.
        EXPECT_NEAR(std::fabs(t[0]) + std::fabs(t[1]) + std::fabs(t[2]), 1, 1e-5) << corner;
        EXPECT_NEAR(t[2], 0, 1e-5);
    }
}

}  // namespace
