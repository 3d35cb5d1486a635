// Shadow elements without a context: creation, commands and lifecycle
// through the registry and the dispatcher.
#include "effects/shadow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/engine.h"
#include "dispatch/registry.h"
#include "elements/light.h"
#include "models/object.h"
#include "script/command.h"
#include "tests/effects/box_mesh.h"
#include "tests/support/handled_command.h"

namespace {

// Each test gets a fresh engine, and TearDown empties it while it still exists, before the fixture
// destroys it.
class Shadows : public ::testing::Test {
protected:
    void SetUp() override {
        e = std::make_unique<Engine>();
        // Objects in slots 0 and 2; slot 1 empty.
        for (int slot : {0, 2}) {
            e->objects[slot] = new cObject;
            e->objects[slot]->engine = e.get();
        }
        // The count reaches past slot 2, so the empty slot 1 lies inside the range in use, and
        // tests can name an object that is missing without leaving the table.
        e->objectCount = 3;
    }
    void TearDown() override { removeAllElements(*e); }
    // The placing object travels as the command's index and the mesh object as its first argument.
    // The result is the new shadow's slot, or -1 when the table is full.
    int32_t create(float a, float b) { return runHandled(*e, CATEGORY_NEW, "cShadow", a, {b}); }
    int32_t status(float slot) { return runHandled(*e, CATEGORY_STATUS, "cShadow", slot); }
    // Dereferences the slot unchecked, so a shadow must exist there first.
    cShadow& s(int slot = 0) { return *e->shadows[slot]; }
    std::unique_ptr<Engine> e;
};

// Both values lose their fraction before use, so 2.9 places by object 2. A mesh value that is then
// negative means the mesh comes from the placing object: (2.9, -1) stores 2 and 2. Whether the
// named objects exist is not checked at creation.
TEST_F(Shadows, CreationTakesThePlacingObjectAndTheMeshObjectOrFallsBack) {
    struct Case {
        float a, b;
        int32_t transform, mesh;
    } cases[] = {
        {2, 0, 2, 0},
        {2.9f, -1, 2, 2},
        {2, -0.5f, 2, 0},          // truncated to 0 first
        {2, 65536, 2, 32767},      // held at the 16-bit limit: never aliases slot 0
        {2, -70000, 2, 2},         // negative once narrowed
        {1, -1, 1, 1},             // an empty slot still gives a slot
        {7000, 7000, 7000, 7000},  // out of the table: a slot, never used
    };
    // Nothing is deleted between the cases, so each creation must return the next slot, and the
    // final count equals the number of cases.
    int slot = 0;
    for (const Case& c : cases) {
        ASSERT_EQ(create(c.a, c.b), slot) << c.a << ", " << c.b;
        EXPECT_EQ(s(slot).transformObject, c.transform) << c.b;
        EXPECT_EQ(s(slot).meshObject, c.mesh) << c.b;
        EXPECT_FALSE(s(slot).active);
        EXPECT_EQ(s(slot).extrusion, 100);
        EXPECT_EQ(s(slot).colour[3], 0.6f);
        ++slot;
    }
    EXPECT_EQ(e->shadowCount, slot);
}

TEST_F(Shadows, CommandsFollowTheTableAndActiveOnlySwitchesOn) {
    // The steps run in order on this one shadow, and what one leaves behind matters to later ones.
    // The last "defobj" leaves the placing object at the empty slot 1, which the first activation
    // after the loop relies on.
    ASSERT_EQ(create(0, -1), 0);
    struct Step {
        const char* name;
        // Arguments a step leaves out are 0.
        float args[4];
        bool (*holds)(const cShadow&);
    } steps[] = {
        {"color",
         {0.1f, 0.2f, 0.3f, 0.4f},
         [](const cShadow& s) { return s.colour[0] == 0.1f && s.colour[3] == 0.4f; }},
        {"nolight", {0.5f}, [](const cShadow& s) { return s.allLights; }},
        {"nolight", {0}, [](const cShadow& s) { return !s.allLights; }},
        {"volume", {NAN}, [](const cShadow& s) { return s.frontOnly; }},
        {"setlen", {7.9f}, [](const cShadow& s) { return s.extrusion == 7; }},
        {"setlen", {-3.5f}, [](const cShadow& s) { return s.extrusion == -3; }},
        {"active", {1}, [](const cShadow& s) { return !s.active; }},  // no light yet
        {"defobj", {2, -1}, [](const cShadow& s) { return s.transformObject == 2 && s.meshObject == 2; }},
        {"defobj", {1, 0}, [](const cShadow& s) { return s.transformObject == 1 && s.meshObject == 0; }},
        // The first keyword of the table wins: "color" before "volume".
        {"colorvolume", {0, 0, 0, 1}, [](const cShadow& s) { return s.colour[3] == 1 && s.frontOnly; }},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(runHandled(*e, CATEGORY_SHADOW, step.name, 0,
                             {step.args[0], step.args[1], step.args[2], step.args[3]}),
                  0);
        EXPECT_TRUE(step.holds(s())) << step.name;
    }
    // The light comes after the steps because one of them needs "active" to fail for want of a
    // light. From here each attempt takes away one obstacle and meets the next: the placing
    // object, then the mesh object, then the stencil setting.
    ASSERT_EQ(createLight(*e, -1), 0);
    runHandled(*e, CATEGORY_SHADOW, "active", 0, {1});
    EXPECT_FALSE(s().active) << "the placing object's slot is empty";
    runHandled(*e, CATEGORY_SHADOW, "defobj", 0, {2, 1});
    runHandled(*e, CATEGORY_SHADOW, "active", 0, {1});
    EXPECT_FALSE(s().active) << "the mesh object's slot is empty";
    // Slots 0 and 2 both hold objects, so the stencil setting is the one obstacle left.
    runHandled(*e, CATEGORY_SHADOW, "defobj", 0, {0, 2});
    e->stencilEffects = false;
    runHandled(*e, CATEGORY_SHADOW, "active", 0, {1});
    EXPECT_FALSE(s().active) << "stencil effects off";
    e->stencilEffects = true;
    runHandled(*e, CATEGORY_SHADOW, "active", 0, {0});
    EXPECT_TRUE(s().active) << "the value is not read";
    EXPECT_EQ(status(0), 1);
    runHandled(*e, CATEGORY_SHADOW, "active", 0, {0});
    EXPECT_TRUE(s().active) << "never switches off";
    Command c;
    setCommand(c, CATEGORY_SHADOW, "nothing", 0);
    int32_t out = 0;
    EXPECT_EQ(runCommand(*e, c, out), 1) << "no keyword";
}

// A command or a status query on such a slot gives 0, yet a deletion reports 1 even though there
// is nothing to delete.
TEST_F(Shadows, EmptyAndOutOfRangeSlotsDoNothing) {
    ASSERT_EQ(create(0, -1), 0);
    for (float slot : {1.0f, 998.0f, 999.0f, -1.0f, 1e9f, NAN}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(runHandled(*e, CATEGORY_SHADOW, "color", slot, {1, 1, 1, 1}), 0);
        EXPECT_EQ(status(slot), 0);
        EXPECT_EQ(runHandled(*e, CATEGORY_DELETE, "cShadow", slot), 1);
    }
    // Slot 0 is the one in use. Its unchanged colour and the count of 1 show that no bad index,
    // NaN included, was turned into slot 0.
    EXPECT_EQ(s().colour[0], 0.0f);
    EXPECT_EQ(e->shadowCount, 1);
}

// The count is one past the highest slot in use, not the number of shadows. With slots 0 to 2
// filled, deleting 2 lowers it to 2; deleting 0 leaves it at 2, because slot 1 is still in use.
TEST_F(Shadows, DeletionKeepsTheCountOverTheSlotsInUse) {
    for (int k = 0; k < 3; ++k) ASSERT_EQ(create(0, -1), k);
    runHandled(*e, CATEGORY_DELETE, "cShadow", 2);
    EXPECT_EQ(e->shadowCount, 2);
    runHandled(*e, CATEGORY_DELETE, "cShadow", 0);
    EXPECT_EQ(e->shadowCount, 2);
    EXPECT_EQ(create(0, -1), 0) << "the lowest empty slot again";
    runHandled(*e, CATEGORY_DELETE, "all", 0);
    EXPECT_EQ(e->shadowCount, 0);
    EXPECT_EQ(e->shadows[1], nullptr);
}

TEST_F(Shadows, AFullTableGivesMinusOne) {
    for (int k = 0; k < shadowCapacity; ++k) ASSERT_EQ(create(0, -1), k);
    EXPECT_EQ(create(0, -1), -1);
}

using Corner = std::vector<float>;
using Edge = std::set<Corner>;  // unordered end points

struct Traced {
    std::vector<std::vector<Corner>> quads;  // P, Pe, Qe, Q each
};
// The user pointer must be the Traced handed to traceSilhouette. Corners keep their order, so 0
// and 3 are the ends of the silhouette edge, and 1 and 2 are their extruded partners.
void collect(void* user, const float quad[4][3]) {
    std::vector<Corner> q;
    for (int k = 0; k < 4; ++k) q.push_back({quad[k][0], quad[k][1], quad[k][2]});
    static_cast<Traced*>(user)->quads.push_back(q);
}

// The second point is a bare pointer and must lead to three floats.
float length(const Corner& a, const float* b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// A cube of edge 2 (its own 8 corners) placed and turned, one light, and
// the silhouette edges the light sees: the outline of the faces turned to
// the light, as seen from the object's origin.
TEST_F(Shadows, SilhouetteOfACubeFromAKnownLight) {
    // The plain object from SetUp is freed by hand because its slot is about to be overwritten,
    // and TearDown can only reach what the slots still hold.
    releaseMesh(*e->objects[0]);
    delete e->objects[0];
    e->objects[0] = boxObject(*e, {{{0, 0, 0}, {1, 1, 1}}});
    ASSERT_EQ(createLight(*e, -1), 0);
    cLight& light = *e->lights[0];
    light.active = true;
    ASSERT_EQ(create(0, -1), 0);
    // The light is given in world space and again, as lo, in the object's own space, where the
    // traced corners lie. In the last case the offset from object to light is (15, 10, 0) - (5, 0,
    // -10) = (10, 10, 10), and undoing the quarter turn makes it (-10, 10, 10).
    struct Case {
        const char* what;
        float position[3], turnY, light[3], lo[3];
        std::vector<Edge> edges;
    } cases[] = {
        {"light ahead: the front face's outline",
         {0, 0, 0},
         0,
         {0, 0, 10},
         {0, 0, 10},
         {{{-1, -1, 1}, {1, -1, 1}},
          {{1, -1, 1}, {1, 1, 1}},
          {{1, 1, 1}, {-1, 1, 1}},
          {{-1, 1, 1}, {-1, -1, 1}}}},
        {"light off a corner: a hexagon",
         {0, 0, 0},
         0,
         {10, 10, 10},
         {10, 10, 10},
         {{{-1, -1, 1}, {-1, 1, 1}},
          {{-1, -1, 1}, {1, -1, 1}},
          {{1, -1, -1}, {1, -1, 1}},
          {{1, -1, -1}, {1, 1, -1}},
          {{-1, 1, -1}, {-1, 1, 1}},
          {{-1, 1, -1}, {1, 1, -1}}}},
        // Turned a quarter about y: the object's (-1, 1, 1) is the world's (1, 1, 1).
        {"placed and turned: faces -x, +y and +z lit",
         {5, 0, -10},
         90,
         {15, 10, 0},
         {-10, 10, 10},
         {{{-1, -1, -1}, {-1, -1, 1}},
          {{-1, -1, -1}, {-1, 1, -1}},
          {{1, 1, -1}, {1, 1, 1}},
          {{-1, 1, -1}, {1, 1, -1}},
          {{1, -1, 1}, {1, 1, 1}},
          {{-1, -1, 1}, {1, -1, 1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cObject& o = *e->objects[0];
        for (int i = 0; i < 3; ++i) o.position[i] = c.position[i];
        o.rotation[1] = c.turnY;
        // The matrix is computed from the position and rotation, so this has to follow both
        // writes.
        updateMatrix(o);
        for (int i = 0; i < 3; ++i) light.position[i] = c.light[i];
        // A long and a short extrusion: the far corners lie at 101 and at 4 times the light's
        // distance.
        for (int extrusion : {100, 3}) {
            s().extrusion = extrusion;
            Traced traced;
            // The returned number is checked as well as the set below, because a set would hide an
            // edge that was traced twice.
            EXPECT_EQ(traceSilhouette(*e, s(), collect, &traced), static_cast<int>(c.edges.size()));
            std::set<Edge> got, want(c.edges.begin(), c.edges.end());
            for (const auto& q : traced.quads) {
                got.insert({q[0], q[3]});
                // Extruded away from the light to (1 + extrusion) times the distance.
                for (int k : {0, 3}) {
                    const Corner& near = q[k];
                    const Corner& far = q[k == 0 ? 1 : 2];
                    // For the light at (0, 0, 10) and the corner (-1, -1, 1), r is the root of 83,
                    // about 9.11. With extrusion 3 the far corner must be about 36.4 from the
                    // light and 27.3 from the near corner. Both can hold only if it lies on the
                    // ray from the light through the near corner.
                    const float r = length(near, c.lo);
                    EXPECT_NEAR(length(far, c.lo), (1 + extrusion) * r, 1e-3f * (1 + extrusion) * r);
                    EXPECT_NEAR(length(far, near.data()), extrusion * r, 1e-3f * extrusion * r);
                }
                // Front faces outward: the quad's normal points away from the cube.
                float u[3], v[3], n[3];
                // u runs along the extrusion and v along the silhouette edge, so u x v is the
                // normal given by the order of the corners.
                for (int i = 0; i < 3; ++i) {
                    u[i] = q[1][i] - q[0][i];
                    v[i] = q[3][i] - q[0][i];
                }
                n[0] = u[1] * v[2] - u[2] * v[1];
                n[1] = u[2] * v[0] - u[0] * v[2];
                n[2] = u[0] * v[1] - u[1] * v[0];
                // The sum of the edge's two ends points from the cube's centre, the object's
                // origin, towards the edge's midpoint. A positive dot product therefore means the
                // normal leads outwards.
                EXPECT_GT(
                    n[0] * (q[0][0] + q[3][0]) + n[1] * (q[0][1] + q[3][1]) + n[2] * (q[0][2] + q[3][2]), 0);
            }
            EXPECT_EQ(got, want);
        }
    }
    // A light switched off casts only when "nolight" asks for every light.
    light.active = false;
    Traced none;
    EXPECT_EQ(traceSilhouette(*e, s(), collect, &none), 0);
    runHandled(*e, CATEGORY_SHADOW, "nolight", 0, {1});
    // The object and the light are still placed as in the last case, which has six edges.
    EXPECT_EQ(traceSilhouette(*e, s(), collect, &none), 6);
}

}  // namespace
