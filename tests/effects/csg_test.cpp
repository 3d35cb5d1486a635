// CSG elements without a context: creation, commands, the objects they own
// and what happens when those objects go.
#include "effects/csg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/engine.h"
#include "dispatch/registry.h"
#include "models/object.h"
#include "script/command.h"
#include "tests/support/handled_command.h"

namespace {

// Tests CSG elements, which combine two objects named by slot number. An element stores its
// operands when created, takes ownership of them when activated, and gives them back when its
// settings change or when it or an operand is deleted. Ownership is a flag on the object, so
// elements that share an operand affect each other. The fixture fills three object slots by hand,
// and the tests drive everything else through commands.
class Csg : public ::testing::Test {
protected:
    void SetUp() override {
        e = std::make_unique<Engine>();
        // Objects in slots 0, 1 and 2; slot 3 empty.
        for (int slot : {0, 1, 2}) {
            e->objects[slot] = new cObject;
            e->objects[slot]->serial = 10 + slot;
        }
        // Set by hand because the objects were put straight into their slots; it is one past the
        // highest slot in use.
        e->objectCount = 3;
    }
    void TearDown() override { removeAllElements(*e); }
    // The first operand travels as the command's index and the second as its first argument, which
    // is why the two are converted differently.
    int32_t create(float a, float b) { return runHandled(*e, CATEGORY_NEW, "cCSG", a, {b}); }
    void command(int slot, const char* name, std::initializer_list<float> args = {}) {
        EXPECT_EQ(runHandled(*e, CATEGORY_CSG, name, static_cast<float>(slot), args), 0) << name;
    }
    // The slot must hold an object, so this cannot be asked about an operand that has been
    // deleted.
    bool owned(int slot) { return e->objects[slot]->csgOwned; }
    // Refers to the element in place, so later commands show through it. The slot must be filled.
    cCSG& c(int slot = 0) { return *e->csgElements[slot]; }
    std::unique_ptr<Engine> e;
};

TEST_F(Csg, CreationNarrowsTheFirstObjectOnly) {
    ASSERT_EQ(create(0, 1), 0);
    EXPECT_EQ(c().object1, 0);
    EXPECT_EQ(c().object2, 1);
    EXPECT_TRUE(c().operation) << "intersection by default";
    EXPECT_FALSE(c().active);
    // The index is limited to the 16-bit maximum, 32767, while the argument keeps 70000. Neither
    // slot has to hold an object at creation.
    ASSERT_EQ(create(70000, 70000), 1);
    EXPECT_EQ(c(1).object1, 32767);
    EXPECT_EQ(c(1).object2, 70000);
    // Fractions are cut towards zero: -1.5 becomes -1 and 2.5 becomes 2.
    ASSERT_EQ(create(-1.5f, 2.5f), 2);
    EXPECT_EQ(c(2).object1, -1);
    EXPECT_EQ(c(2).object2, 2);
}

TEST_F(Csg, CommandsFollowTheTable) {
    ASSERT_EQ(create(0, 1), 0);
    struct Step {
        const char* name;
        std::initializer_list<float> args;
        int32_t object1, object2;
        bool operation;
    } steps[] = {
        {"opmode", {0}, 0, 1, false},
        {"opmode", {NAN}, 0, 1, true},
        {"object1", {2.7f}, 2, 1, true},
        {"object2", {-1}, 2, -1, true},
        {"settings", {1, 0, 0.25f}, 1, 0, true},
        {"settings", {70000, 5, 0}, 32767, 5, false},
        {"object1", {70000}, 70000, 5, false},  // not narrowed here
    };
    // All steps act on element 0, so each row also repeats what earlier rows left. The mode is a
    // float test against 0, so NaN and 0.25 both mean true. In "settings" the first operand is
    // limited to 32767, but "object1" stores 70000 whole.
    for (const Step& s : steps) {
        command(0, s.name, s.args);
        EXPECT_EQ(c().object1, s.object1) << s.name;
        EXPECT_EQ(c().object2, s.object2) << s.name;
        EXPECT_EQ(c().operation, s.operation) << s.name;
    }
    Command unknown;
    setCommand(unknown, CATEGORY_CSG, "nothing", 0);
    int32_t out = 0;
    EXPECT_EQ(runCommand(*e, unknown, out), 1);
    // None of these slots holds an element: each command is still handled, with 0 for "active" and
    // status and 1 for delete. The count checked afterwards shows that element 0 was not touched.
    for (float slot : {1.0f, 999.0f, -1.0f, NAN}) {
        EXPECT_EQ(runHandled(*e, CATEGORY_CSG, "active", slot), 0) << slot;
        EXPECT_EQ(runHandled(*e, CATEGORY_STATUS, "cCSG", slot), 0) << slot;
        EXPECT_EQ(runHandled(*e, CATEGORY_DELETE, "cCSG", slot), 1) << slot;
    }
    EXPECT_EQ(e->csgCount, 1);
}

TEST_F(Csg, ActiveNeedsBothObjectsAndStencilEffects) {
    struct Case {
        float a, b;
        bool stencil, active;
    } cases[] = {
        {0, 1, true, true},  {0, 3, true, false},  // slot 3 is empty
        {3, 0, true, false}, {0, 999, true, false}, {-1, 0, true, false}, {0, 1, false, false},
    };
    for (const Case& k : cases) {
        // A new engine for each case makes the next element land in slot 0, which the checks below
        // read, and clears any ownership left by the case before.
        TearDown();
        SetUp();
        ASSERT_EQ(create(k.a, k.b), 0);
        // Must be set before "active" is sent, because activation is where it is tested.
        e->stencilEffects = k.stencil;
        command(0, "active", {0});  // the value is not read
        EXPECT_EQ(c().active, k.active) << k.a << ", " << k.b;
        EXPECT_EQ(runHandled(*e, CATEGORY_STATUS, "cCSG", 0), k.active ? 1 : 0);
        // Only the first case activates. The other five all name object 0 as one operand, so they
        // show that a refused activation takes no object, not even the valid one.
        EXPECT_EQ(owned(0), k.active && k.a == 0);
    }
}

// Objects given back by settings, deletion of the element or of an operand,
// each unless another active element still uses them.
TEST_F(Csg, ObjectsAreGivenBackUnlessAnotherActiveElementUsesThem) {
    ASSERT_EQ(create(0, 1), 0);
    ASSERT_EQ(create(0, 2), 1);
    command(0, "active");
    command(1, "active");
    ASSERT_TRUE(owned(0) && owned(1) && owned(2));
    // Settings switch element 1 off and give it operands 1 and 2. Object 2 is freed although it is
    // named again, since an inactive element owns nothing.
    command(1, "settings", {1, 2, 0});
    EXPECT_FALSE(c(1).active);
    EXPECT_TRUE(owned(0)) << "element 0 still uses object 0";
    EXPECT_FALSE(owned(2));
    // Element 1 now owns 1 and 2, so object 1 is shared with element 0 and object 0 is used by
    // element 0 alone. Deleting element 0 therefore frees only object 0.
    command(1, "active");
    runHandled(*e, CATEGORY_DELETE, "cCSG", 0);
    EXPECT_FALSE(owned(0));
    EXPECT_TRUE(owned(1)) << "element 1 still uses object 1";
    // An operand deleted: the element switches off, the survivor is free.
    runHandled(*e, CATEGORY_DELETE, "cObject", 2);
    EXPECT_FALSE(c(1).active);
    EXPECT_EQ(runHandled(*e, CATEGORY_STATUS, "cCSG", 1), 0);
    EXPECT_FALSE(owned(1));
    // Deleting the element afterwards touches only objects that exist.
    runHandled(*e, CATEGORY_DELETE, "cCSG", 1);
    EXPECT_EQ(e->csgElements[1], nullptr);
}

TEST_F(Csg, AFullTableGivesMinusOne) {
    // Inactive elements may share operands freely, so the same pair fills the whole table.
    for (int k = 0; k < csgCapacity; ++k) ASSERT_EQ(create(0, 1), k);
    EXPECT_EQ(create(0, 1), -1);
}

}  // namespace
