// Object animators on a fake clock: commands through the engine's command
// entry, steps as animation passes one interval apart, the effects read from
// the object and its mesh.
#include "elements/deform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "core/engine.h"
#include "dispatch/registry.h"
#include "engine/command_entry.h"
#include "engine/frame.h"
#include "models/mesh.h"
#include "models/object.h"
#include "script/command.h"
#include "tests/support/handled_command.h"

namespace {

// A bumpy n x n grid in x and z over [-2, 2], two materials (the first and
// second half of the triangles), texture coordinates from x and z.
void addGrid(cObject& o, int n) {
    // The object takes over these arrays. Indices are 16 bits wide, so n may be at most 255, which
    // gives 65536 vertices. For n = 4 there are 25 vertices and 32 triangles, 16 in each material.
    o.surfaces = new Surface[1];
    o.surfaceCount = 1;
    Surface& s = o.surfaces[0];
    s.vertexCount = (n + 1) * (n + 1);
    s.vertices = new float[3 * s.vertexCount];
    // Normals start at zero; a test that compares them has to have them computed first.
    s.normals = new float[3 * s.vertexCount]();
    s.texCoordCount = s.vertexCount;
    s.texCoords = new float[2 * s.vertexCount];
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) {
            // Vertices are stored row by row along x: for n = 4, x = 1 and z = 2 give vertex 11.
            const int v = z * (n + 1) + x;
            s.vertices[3 * v] = 4.0f * x / n - 2.0f;
            s.vertices[3 * v + 1] = 0.3f * std::sin(1.7f * x) * std::cos(1.3f * z);
            s.vertices[3 * v + 2] = 4.0f * z / n - 2.0f;
            s.texCoords[2 * v] = static_cast<float>(x) / n;
            s.texCoords[2 * v + 1] = static_cast<float>(z) / n;
        }
    std::vector<uint16_t> indices;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const auto v = static_cast<uint16_t>(z * (n + 1) + x), right = static_cast<uint16_t>(v + 1),
                       below = static_cast<uint16_t>(v + n + 1), diagonal = static_cast<uint16_t>(v + n + 2);
            // Two triangles to a cell, wound so that they face +y. For n = 4 the first cell gives
            // 0, 5, 6 and 0, 6, 1. The flattening case depends on this winding when it expects
            // normals of +1 along y.
            indices.insert(indices.end(), {v, below, diagonal, v, diagonal, right});
        }
    const int faces = static_cast<int>(indices.size() / 3);
    s.materialCount = 2;
    s.materials = new Material[2];
    for (int m = 0; m < 2; ++m) {
        Material& mat = s.materials[m];
        // Both values count triangles, hence the factor 3 wherever indices are copied. The second
        // material takes whatever the halving leaves over.
        const int first = m == 0 ? 0 : faces / 2, count = m == 0 ? faces / 2 : faces - faces / 2;
        mat.faceCount = count;
        mat.indices = new uint16_t[3 * count];
        std::copy(indices.begin() + 3 * first, indices.begin() + 3 * (first + count), mat.indices);
        mat.faceNormals = new float[3 * count]();
        // The two colours differ so that the blend case can tell which material the result was
        // computed from.
        for (int k = 0; k < 3; ++k) mat.diffuse[k] = m == 0 ? 0.5f : 0.9f;
    }
    // Bounds are read from the vertices, so they can be computed only once the grid is filled in.
    computeBounds(o);
    updateMatrix(o);
}

// One command to an animator; values left out are sent as 0.
struct Step {
    const char* name;
    float a = 0, b = 0, c = 0, d = 0;
};

// Tests own the clock: nothing moves until step() advances it and runs a pass. Animators are
// driven by commands, and the results are read straight from the engine's tables.
class Deform : public ::testing::Test {
protected:
    void SetUp() override {
        e = std::make_unique<Engine>();
        // With the interval of 10, the first step falls due at 1010, the value the schedule checks
        // expect.
        e->clock = 1000;
    }
    void TearDown() override { removeAllElements(*e); }

    int32_t run(uint8_t category, const char* name, float index, float a = 0, float b = 0, float c = 0,
                float d = 0) {
        return runHandled(*e, category, name, index, {a, b, c, d});
    }
    void deform(const std::vector<Step>& steps, int slot = 0) {
        for (const Step& s : steps)
            run(CATEGORY_DEFORM, s.name, static_cast<float>(slot), s.a, s.b, s.c, s.d);
    }
    // An active object with a grid mesh in `slot`.
    cObject& addObject(int slot, int n = 4) {
        // The engine's slot holds the object from here on, and removeAllElements or a delete
        // command disposes of it. The slot must be empty beforehand, since its old pointer is
        // simply overwritten.
        auto* o = new cObject;
        o->engine = e.get();
        o->active = true;
        addGrid(*o, n);
        e->objects[slot] = o;
        // The count only grows here, so filling a low slot does not cut off objects in higher
        // ones.
        if (slot >= e->objectCount) e->objectCount = slot + 1;
        return *o;
    }
    // `count` animation passes, one interval apart.
    void step(int count) {
        for (int s = 0; s < count; ++s) {
            // The clock moves first so that the pass finds a step due: starting at 1000, the first
            // pass runs at 1010.
            e->clock += 10;
            runAnimationPass(*e);
        }
    }
    std::unique_ptr<Engine> e;
};

// Returns a copy, so a snapshot taken before the steps stays as it was while the animator rewrites
// the mesh.
std::vector<float> vertices(const cObject& o) {
    const Surface& s = o.surfaces[0];
    return std::vector<float>(s.vertices, s.vertices + 3 * s.vertexCount);
}

TEST_F(Deform, OneStepOfEachEffect) {
    using Check = std::function<void(const cDeform&, const cObject&, const std::vector<float>& before)>;
    // Each case runs on a new grid object in slot 0 with one animator, and its check receives
    // both, along with the vertices from before the steps.
    struct Case {
        const char* what;
        std::vector<Step> commands;
        bool objectActive;
        int steps;
        Check check;
    } cases[] = {
        {"position moves by (dx, dy, -dz) per step",
         {{"position", 1, 2, 3}, {"active", 1}},
         true,
         2,
         [](const cDeform&, const cObject& o, const std::vector<float>&) {
             // Two steps of (1, 2, 3) add up to (2, 4, 6), with z negated.
             EXPECT_FLOAT_EQ(o.position[0], 2);
             EXPECT_FLOAT_EQ(o.position[1], 4);
             EXPECT_FLOAT_EQ(o.position[2], -6);
             EXPECT_FLOAT_EQ(o.modelMatrix[14], -6) << "matrix recomputed";
             EXPECT_TRUE(o.update);
         }},
        {"spin turns by (dx, dy, -dz) per step",
         {{"spin", 10, 20, 30}, {"active", 1}},
         true,
         2,
         [](const cDeform&, const cObject& o, const std::vector<float>&) {
             EXPECT_FLOAT_EQ(o.rotation[0], 20);
             EXPECT_FLOAT_EQ(o.rotation[1], 40);
             EXPECT_FLOAT_EQ(o.rotation[2], -60);
             EXPECT_FLOAT_EQ(o.position[2], 0) << "spin alone does not move";
         }},
        {"blend adds to the first material's colour and sets every material",
         {{"blend", 0.1f, -0.2f, 0, -0.25f}, {"active", 1}},
         true,
         1,
         [](const cDeform&, const cObject& o, const std::vector<float>&) {
             // The first material's 0.5 becomes 0.6, 0.3 and 0.5. The second started at 0.9 and
             // must show the same values, so it was overwritten and not added to.
             for (int m = 0; m < 2; ++m) {
                 const Material& mat = o.surfaces[0].materials[m];
                 EXPECT_FLOAT_EQ(mat.diffuse[0], 0.6f) << m;
                 EXPECT_FLOAT_EQ(mat.diffuse[1], 0.3f) << m;
                 EXPECT_FLOAT_EQ(mat.diffuse[2], 0.5f) << m;
                 EXPECT_FLOAT_EQ(mat.diffuse[3], 0.75f) << m;
                 EXPECT_TRUE(mat.translucent) << m;
             }
             EXPECT_TRUE(o.alpha);
         }},
        {"scale with a zero factor flattens; the others grow by the step",
         {{"scale", 1, 0, 1, 0.5f}, {"active", 1}},
         true,
         2,
         [](const cDeform& d, const cObject& o, const std::vector<float>& before) {
             // A factor grows before it is applied: 1 becomes 1.5 for the first step and 2 for the
             // second. The steps multiply the vertices one after the other, so x ends at 1.5 * 2 =
             // 3 times its start, and the box edge moves from 2 to 6.
             EXPECT_FLOAT_EQ(d.scaleFactor[0], 2.0f);
             EXPECT_EQ(d.scaleFactor[1], 0.0f) << "a zero factor stays zero";
             const Surface& s = o.surfaces[0];
             for (int v = 0; v < s.vertexCount; ++v) {
                 EXPECT_FLOAT_EQ(s.vertices[3 * v], before[3 * v] * 1.5f * 2.0f) << v;
                 EXPECT_EQ(s.vertices[3 * v + 1], 0.0f) << v;
                 EXPECT_FLOAT_EQ(s.normals[3 * v + 1], 1.0f) << "flat: normals along y, vertex " << v;
             }
             EXPECT_EQ(o.localBox[1][0], 6.0f) << "bounds recomputed";
         }},
        {"scale (1, 1, 1) with step 0 leaves the mesh as it was",
         {{"scale", 1, 1, 1, 0}, {"active", 1}},
         true,
         3,
         [](const cDeform&, const cObject& o, const std::vector<float>& before) {
             // Exact comparison is right here, since multiplying by 1 does not change a float.
             EXPECT_EQ(vertices(o), before);
         }},
        {"an inactive object stops the animator and keeps its schedule",
         {{"position", 1, 0, 0}, {"active", 1}},
         false,
         2,
         [](const cDeform& d, const cObject& o, const std::vector<float>&) {
             EXPECT_FLOAT_EQ(o.position[0], 0);
             // Two passes took the clock to 1020, but the step due at 1010 was neither taken nor
             // rescheduled.
             EXPECT_EQ(d.nextTick, 1010);
         }},
        {"an empty object slot: no step, schedule kept",
         {{"position", 1, 0, 0}, {"object", 7, 10}, {"active", 1}},
         true,
         2,
         [](const cDeform& d, const cObject& o, const std::vector<float>&) {
             EXPECT_EQ(d.objectIndex, 7);
             EXPECT_FLOAT_EQ(o.position[0], 0);
             EXPECT_EQ(d.nextTick, 1010);
         }},
        {"active 0.9 counts as off",
         {{"position", 1, 0, 0}, {"active", 0.9f}},
         true,
         2,
         [](const cDeform& d, const cObject& o, const std::vector<float>&) {
             EXPECT_FALSE(d.active);
             EXPECT_FLOAT_EQ(o.position[0], 0);
         }},
        {"every effect that is on applies in the same step",
         {{"spin", 0, 90, 0}, {"position", 1, 0, 0}, {"scale", 2, 2, 2, 0}, {"active", 1}},
         true,
         1,
         [](const cDeform&, const cObject& o, const std::vector<float>& before) {
             // Vertex 0 goes from x = -2 to -4. The turn and the move show up in the object's
             // rotation and position and leave the vertices alone.
             EXPECT_FLOAT_EQ(o.surfaces[0].vertices[0], 2 * before[0]) << "scaled in model space";
             EXPECT_FLOAT_EQ(o.rotation[1], 90);
             EXPECT_FLOAT_EQ(o.position[0], 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case moved the clock, and the checks for 1010 need it back at the start.
        e->clock = 1000;
        cObject& o = addObject(0);
        o.active = c.objectActive;
        // Cleared so that a flag found set afterwards can only have come from the animator.
        o.update = false;
        const std::vector<float> before = vertices(o);
        ASSERT_EQ(run(CATEGORY_NEW, "cDeform", 0), 0);
        deform(c.commands);
        step(c.steps);
        c.check(*e->deforms[0], o, before);
        // Empties slot 0 of both tables, which the next case fills again.
        removeAllElements(*e);
    }
}

// The normals and tangent frames a scale step leaves equal those of mesh
// preparation run from scratch on the scaled vertices.
TEST_F(Deform, NormalsAfterAScaleEqualAFreshComputation) {
    // The flag is set here and on the object before normals are computed, because the comparison
    // below also needs tangents and binormals.
    e->normalMaps = true;
    cObject& o = addObject(0, 12);
    o.normalMapped = true;
    ASSERT_TRUE(computeNormals(*e, o));
    ASSERT_EQ(run(CATEGORY_NEW, "cDeform", 0), 0);
    // The step is negative, so the x factor shrinks: the four steps multiply x by 1.4, 1.3, 1.2
    // and 1.1.
    deform({{"scale", 1.5f, -0.5f, 2, -0.1f}, {"active", 1}});
    step(4);

    // The same grid size gives the same indices and vertex count, so once the vertices are copied
    // over, the two meshes have the same input.
    cObject& fresh = addObject(1, 12);
    fresh.normalMapped = true;
    // Had the steps done nothing, the comparison below would pass without testing a scale.
    ASSERT_NE(vertices(o), vertices(fresh)) << "the steps scaled the mesh";
    std::copy(o.surfaces[0].vertices, o.surfaces[0].vertices + 3 * o.surfaces[0].vertexCount,
              fresh.surfaces[0].vertices);
    ASSERT_TRUE(computeNormals(*e, fresh));
    const Surface &a = o.surfaces[0], &b = fresh.surfaces[0];
    // Compared without a tolerance: the same computation on the same vertices has to give the same
    // bits.
    for (int k = 0; k < 3 * a.vertexCount; ++k) ASSERT_EQ(a.normals[k], b.normals[k]) << k;
    for (int m = 0; m < 2; ++m) {
        const Material &ma = a.materials[m], &mb = b.materials[m];
        ASSERT_TRUE(ma.tangents && ma.binormals);
        for (int k = 0; k < 3 * ma.faceCount; ++k) ASSERT_EQ(ma.faceNormals[k], mb.faceNormals[k]) << k;
        // Nine floats to a face, three for each corner, whereas a face normal takes three.
        for (int k = 0; k < 9 * ma.faceCount; ++k) {
            ASSERT_EQ(ma.tangents[k], mb.tangents[k]) << k;
            ASSERT_EQ(ma.binormals[k], mb.binormals[k]) << k;
        }
    }
}

// Geometric growth stops at the coordinate limit with every value finite;
// factors that are not numbers are refused.
TEST_F(Deform, GrowthStopsFiniteAndNaNFactorsAreRefused) {
    struct Case {
        const char* what;
        Step scale;
        bool scaling;
        // Doubling can stop no lower than half the limit, as otherwise one more doubling would
        // still fit. With growing factors the step that no longer fits may multiply by much more
        // than 2, so that bound is looser. A bound of 2 is the grid's own half width.
        float largestAtLeast;  // the largest |x| after the steps
    } cases[] = {
        {"doubling at every step", {"scale", 2, 2, 2, 0}, true, deformCoordinateLimit / 2},
        {"growing factors", {"scale", 1, 1, 1, 1}, true, deformCoordinateLimit / 1000},
        {"mirrored doubling", {"scale", -2, 1, 1, 0}, true, deformCoordinateLimit / 2},
        {"an infinite step", {"scale", 1, 1, 1, INFINITY}, true, 2},
        {"a NaN factor", {"scale", NAN, 1, 1, 0}, false, 2},
        {"a NaN step", {"scale", 1, 1, 1, NAN}, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cObject& o = addObject(0);
        ASSERT_EQ(run(CATEGORY_NEW, "cDeform", 0), 0);
        deform({c.scale, {"active", 1}});
        EXPECT_EQ(e->deforms[0]->scaling, c.scaling);
        // Far more steps than a float could take: doubling 2 this often would reach 2 to the power
        // 201, while the largest float is just under 2 to the power 128.
        step(200);
        float largest = 0;
        const Surface& s = o.surfaces[0];
        for (int k = 0; k < 3 * s.vertexCount; ++k) {
            ASSERT_TRUE(std::isfinite(s.vertices[k])) << k;
            ASSERT_LE(std::fabs(s.vertices[k]), deformCoordinateLimit) << k;
            ASSERT_TRUE(std::isfinite(s.normals[k])) << k;
            // Every third value is an x. The grid is symmetric in x, so the largest |x| also
            // occurs on the positive side, where the box is compared with it, even after
            // mirroring.
            if (k % 3 == 0) largest = std::max(largest, std::fabs(s.vertices[k]));
        }
        EXPECT_GE(largest, c.largestAtLeast);
        EXPECT_LE(o.localBox[1][0], deformCoordinateLimit) << "the box holds the mesh";
        EXPECT_GE(o.localBox[1][0] + 1, largest) << "the box holds the mesh";
        removeAllElements(*e);
    }
}

// Slots from the script are checked before use, the object is looked up at
// every step (ASan builds catch a pointer kept into a deleted one), and an
// object index beyond int16 never wraps onto a real slot.
TEST_F(Deform, BadIndicesAndDeletedObjectsAreIgnored) {
    // None of these slots holds an animator. The command must pass without effect, the status is
    // 0, and deletion still reports 1.
    for (float slot : {-1.0f, 999.0f, 5000.0f, NAN, 1e10f}) {
        SCOPED_TRACE(slot);
        run(CATEGORY_DEFORM, "position", slot, 1, 1, 1);
        EXPECT_EQ(run(CATEGORY_STATUS, "cDeform", slot), 0);
        EXPECT_EQ(run(CATEGORY_DELETE, "cDeform", slot), 1);
    }
    EXPECT_EQ(e->deformCount, 0);

    // Slot 1 is filled because 65537 cut to 16 bits is 1; an index that wrapped would move this
    // object.
    cObject& one = addObject(1);
    ASSERT_EQ(run(CATEGORY_NEW, "cDeform", 65537), 0) << "65537 would wrap to slot 1";
    EXPECT_EQ(e->deforms[0]->objectIndex, INT16_MAX);
    ASSERT_EQ(run(CATEGORY_NEW, "cDeform", NAN), 1);
    // NaN lands on the lowest value, which is no slot either.
    EXPECT_EQ(e->deforms[1]->objectIndex, INT16_MIN);
    for (int slot : {0, 1}) deform({{"position", 1, 0, 0}, {"active", 1}}, slot);
    step(2);
    EXPECT_FLOAT_EQ(one.position[0], 0);

    // Points the first animator at slot 1 with an interval of 10. Its next step moves the object
    // once, although earlier ones were missed.
    deform({{"object", 1, 10}, {"scale", 2, 2, 2, 0}}, 0);
    step(1);
    EXPECT_FLOAT_EQ(one.position[0], 1);
    // The reference taken above dangles from here on and must not be read again.
    run(CATEGORY_DELETE, "cObject", 1);
    step(3);
    // The step at 1030 set the next one for 1040. Three passes without an object bring the clock
    // to 1060, so the schedule lies 20 behind.
    EXPECT_EQ(e->deforms[0]->nextTick, e->clock - 20) << "no object: the schedule waits";
    cObject& again = addObject(1);
    step(1);
    // The overdue animator takes one step and does not make up for the passes it missed.
    EXPECT_FLOAT_EQ(again.position[0], 1) << "a new object in the slot is driven";
    EXPECT_EQ(run(CATEGORY_DELETE, "cDeform", 0), 1);
    // Animator 1 is still in use, so the count stays one past its slot.
    EXPECT_EQ(e->deformCount, 2);
}

}  // namespace
