// CSG on a real context: a frame with an element leaves the GL state as the
// frame found it, and gives its operands' fields back.
#include "effects/csg.h"
#include "tests/effects/box_mesh.h"
#include "tests/models/gl_object_fixture.h"
#include "tests/support/handled_command.h"

namespace {

using CsgFrame = GlObjects;

TEST_F(CsgFrame, OperandsAndStateAreGivenBack) {
    e().objects[0] = boxObject(e(), {{{0, 0, -10}, {1, 1, 1}}});
    e().objects[1] = boxObject(e(), {{{1, 0, -9}, {1, 1, 1}}});
    e().objectCount = 2;
    cObject& a = *e().objects[0];
    cObject& b = *e().objects[1];
    a.frontFace = GL_CW;  // fields the passes change
    b.mask = false;
    ASSERT_EQ(createCsg(e(), 0, 1), 0);
    runHandled(e(), CATEGORY_CSG, "active", 0);
    for (int operation : {1, 0}) {
        runHandled(e(), CATEGORY_CSG, "opmode", 0, {static_cast<float>(operation)});
        b.active = true;
        render();
        endFrame();
        EXPECT_EQ(e().glStateFaults, 0) << e().glStateCulprit;
        EXPECT_EQ(a.frontFace, static_cast<GLenum>(GL_CW));
        EXPECT_TRUE(a.test && b.test);
        EXPECT_TRUE(a.mask);
        EXPECT_FALSE(b.mask);
        EXPECT_FALSE(b.active) << "B is inactive after a draw";
        EXPECT_TRUE(a.csgOwned && b.csgOwned);
    }
}

}  // namespace
