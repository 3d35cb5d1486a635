// Lights without a context: the command table and the per-frame placement,
// as the record and the scene's change flags show them.
#include "elements/light.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "core/engine.h"
#include "dispatch/registry.h"
#include "models/object.h"
#include "script/command.h"

namespace {

// Each test starts with a fresh engine and makes its own lights in it. Commands go straight to
// runLightCommand on a chosen light, placeLights then does the per-frame placement, and the
// results are read from the light's record, the object's update flag and the engine's viewChanged.
// TearDown empties the engine while the unique_ptr still holds it, so the element cleanup has a
// live engine to work on.
class Light : public ::testing::Test {
protected:
    void SetUp() override { e = std::make_unique<Engine>(); }
    void TearDown() override { removeAllElements(*e); }
    int command(cLight& l, const char* name, float a = 0, float b = 0, float c = 0) {
        Command command;
        setCommand(command, CATEGORY_LIGHT, name, 0, {a, b, c});
        int32_t out = -77;
        // The -77 put in out beforehand is no result a test expects, so a handler that returns 0
        // without writing out fails the check below. With any other code out is not looked at,
        // which lets a test ask for an unknown name and compare the returned code.
        int code = runLightCommand(*e, l, command, out);
        if (code == 0) {
            EXPECT_EQ(out, 0) << name;
        }
        return code;
    }
    // An active object in `slot` at engine position p.
    cObject& addObject(int slot, float x, float y, float z) {
        auto* o = new cObject;
        o->engine = e.get();
        o->position[0] = x;
        o->position[1] = y;
        o->position[2] = z;
        o->active = true;
        o->visible = 1;
        e->objects[slot] = o;
        // The count is one past the highest slot filled here and is never lowered: slot 2 on an
        // empty engine gives 3.
        if (slot >= e->objectCount) e->objectCount = slot + 1;
        return *o;
    }
    std::unique_ptr<Engine> e;
};

void expectColour(const float* got, float r, float g, float b) {
    EXPECT_FLOAT_EQ(got[0], r);
    EXPECT_FLOAT_EQ(got[1], g);
    EXPECT_FLOAT_EQ(got[2], b);
    // The colour commands pass three values, so the fourth component must be 1 without being sent.
    EXPECT_FLOAT_EQ(got[3], 1.0f);
}

TEST_F(Light, CommandsMatchTheFirstKeywordOfTheTable) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float a, b, c;
        std::function<void(const cLight&)> check;
    } cases[] = {
        {"diffuse", 0.5f, 0.25f, 0.125f,
         [](const cLight& l) { expectColour(l.diffuse, 0.5f, 0.25f, 0.125f); }},
        {"ambient", 0.1f, 0.2f, 0.3f, [](const cLight& l) { expectColour(l.ambient, 0.1f, 0.2f, 0.3f); }},
        {"specular", 0, 0, 0, [](const cLight& l) { expectColour(l.specular, 0, 0, 0); }},
        {"active", nan, 0, 0, [](const cLight& l) { EXPECT_TRUE(l.active) << "NaN counts as on"; }},
        {"active", 0.5f, 0, 0, [](const cLight& l) { EXPECT_TRUE(l.active) << "any non-zero value"; }},
        {"activediffuse", 1, 0, 0,
         [](const cLight& l) {
             // The name holds two keywords but only "active" runs. Had "diffuse" run as well, the
             // values 1, 0, 0 would have replaced the white expected on the next line.
             EXPECT_TRUE(l.active);
             expectColour(l.diffuse, 1, 1, 1);
         }},
        {"object", 2.9f, 0, 0, [](const cLight& l) { EXPECT_EQ(l.objectIndex, 2); }},
        {"object", nan, 0, 0, [](const cLight& l) { EXPECT_EQ(l.objectIndex, INT_MIN); }},
        {"objectposition", 1, 2, 3,
         [](const cLight& l) {
             // The name also holds "object", which would have stored 1 as the index; -1 is what
             // createLight was given. The z value 3 arrives as -3, since "position" flips that
             // axis and "direction" does not.
             EXPECT_EQ(l.objectIndex, -1) << "position comes first";
             EXPECT_FLOAT_EQ(l.position[2], -3);
         }},
        {"direction", 0, 0, 1,
         [](const cLight& l) { EXPECT_FLOAT_EQ(l.direction[2], 1) << "z keeps its sign"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a new light, deleted at the end of the loop body, so nothing stored by
        // one command reaches the next and the slot is 0 each time.
        const int slot = createLight(*e, -1);
        ASSERT_EQ(slot, 0);
        EXPECT_EQ(command(*e->lights[slot], c.name, c.a, c.b, c.c), 0);
        c.check(*e->lights[slot]);
        deleteLight(*e, slot);
    }
    ASSERT_EQ(createLight(*e, -1), 0);
    EXPECT_EQ(command(*e->lights[0], "colour", 1, 1, 1), 1) << "no keyword";
}

TEST_F(Light, ABoundLightFollowsOnlyAnActiveVisibleObjectInItsSlot) {
    struct Case {
        const char* what;
        int32_t objectIndex;
        bool objectActive, objectVisible;
        bool follows;
    } cases[] = {
        {"active and visible", 2, true, true, true},
        {"inactive", 2, false, true, false},
        {"out of view", 2, true, false, false},
        {"empty slot", 3, true, true, false},
        {"beyond the array", objectCapacity, true, true, false},
        {"negative", -2, true, true, false},
        {"not a number", INT_MIN, true, true, false},
        {"free-standing", -1, true, true, false},
    };
    // One object in slot 2 serves all the cases. Those with another index keep it active and
    // visible, so that only the index can stop the light from following.
    cObject& o = addObject(2, 4, 5, 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        o.active = c.objectActive;
        o.visible = c.objectVisible ? 1 : 0;
        const int slot = createLight(*e, c.objectIndex);
        ASSERT_EQ(slot, 0);
        cLight& l = *e->lights[slot];
        setLightPosition(l, 7, 8, 9);
        // The place is read back from the record instead of being taken as 7, 8, 9, so the
        // expectation does not depend on how the setter stores each axis.
        const float before[3] = {l.position[0], l.position[1], l.position[2]};
        // Both flags are cleared after the setup, so that whatever they show later was set by
        // placeLights.
        e->viewChanged = false;
        o.update = false;
        placeLights(*e);
        const float expected[3] = {c.follows ? 4.0f : before[0], c.follows ? 5.0f : before[1],
                                   c.follows ? 6.0f : before[2]};
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(l.position[k], expected[k]) << k;
            // The copy in glPosition must match for lights that do not follow too, so placement
            // has to refresh it for them as well.
            EXPECT_FLOAT_EQ(l.glPosition[k], expected[k]) << k;
        }
        EXPECT_EQ(e->viewChanged, c.follows);
        EXPECT_EQ(o.update, c.follows) << "objects are told of the change";
        e->viewChanged = false;
        // By now a following light already stands at 4, 5, 6, so this pass finds no difference and
        // must leave the flag down.
        placeLights(*e);
        EXPECT_FALSE(e->viewChanged) << "a light that stays put changes nothing";
        deleteLight(*e, slot);
    }
}

TEST_F(Light, DeletionAndRemovalKeepTheCountAndIgnoreUnknownSlots) {
    for (int expected : {0, 1, 2}) EXPECT_EQ(createLight(*e, -1), expected);
    for (int32_t slot : {-1, lightCapacity, INT_MIN}) deleteLight(*e, slot);
    EXPECT_EQ(e->lightCount, 3);
    deleteLight(*e, 2);
    EXPECT_EQ(e->lightCount, 2);
    // Slot 0 lies below the highest light, so the count stays 2 here; deleting slot 1 then empties
    // the array without lowering it either.
    deleteLight(*e, 0);
    deleteLight(*e, 1);
    EXPECT_EQ(e->lightCount, 2) << "with no light left the count stays";
    // The lowest free slot is taken even though the count is still 2.
    EXPECT_EQ(createLight(*e, -1), 0);
    removeAllElements(*e);
    EXPECT_EQ(e->lightCount, 0);
    EXPECT_EQ(e->lights[0], nullptr);
}

}  // namespace
