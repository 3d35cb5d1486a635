// Shadow volumes on a real context: counts past what the stencil holds.
#include <vector>

#include "effects/shadow.h"
#include "elements/light.h"
#include "tests/effects/box_mesh.h"
#include "tests/models/gl_object_fixture.h"
#include "tests/support/handled_command.h"

namespace {

using ShadowCounts = GlObjects;

// A white quad 20 units ahead (engine space), a light high above at
// (0, 100, -10), and one caster of 301 boxes: a large one at (0, 50, -15)
// whose shadow covers the quad's centre, and 300 thin bars across the line
// of sight at y = 0.5, from 2 to 17 units ahead. The bars' volumes hang
// down across the line of sight in front of the quad: the centre pixel sees
// into each and out again, so its count goes up by 301 and down by 300.
// Saturating counts stop at 255 on the way up and end at 0.
TEST_F(ShadowCounts, ManyVolumesInFrontOfAShadowKeepItsCount) {
    addQuad(0, 0, 0, -20);
    std::vector<Box> boxes{{{0, 50, -15}, {1, 1, 1}}};
    for (int k = 0; k < 300; ++k) boxes.push_back({{0, 0.5f, -2 - 0.05f * k}, {1, 0.01f, 0.01f}});
    e().objects[1] = boxObject(e(), boxes);
    e().objectCount = 2;
    ASSERT_EQ(createLight(e(), -1), 0);
    runHandled(e(), CATEGORY_LIGHT, "position", 0, {0, 100, 10});
    runHandled(e(), CATEGORY_LIGHT, "active", 0, {1});
    ASSERT_EQ(createShadow(e(), 1, -1), 0);
    runHandled(e(), CATEGORY_SHADOW, "active", 0, {1});
    ASSERT_TRUE(e().shadows[0]->active);
    const int levels[] = {102, 255};  // darkened with wrapping counts; lost with saturating ones
    for (bool wrap : {true, false}) {
        SCOPED_TRACE(wrap ? "wrapping" : "saturating");
        e().stencilWrap = wrap;
        runHandled(e(), CATEGORY_SHADOW, "defobj", 0, {1, -1});
        render();
        Rgb centre = pixel(600, 400);
        EXPECT_NEAR(centre[0], levels[wrap ? 0 : 1], 3);
        endFrame();
    }
}

// A shadow switched on while nothing changes has no volume until its object
// changes or "defobj" comes.
TEST_F(ShadowCounts, AShadowSwitchedOnLaterWaitsForAChange) {
    addQuad(0, 0, 0, -20);
    e().objects[1] = boxObject(e(), {{{0, 50, -15}, {1, 1, 1}}});
    e().objectCount = 2;
    ASSERT_EQ(createLight(e(), -1), 0);
    runHandled(e(), CATEGORY_LIGHT, "position", 0, {0, 100, 10});
    runHandled(e(), CATEGORY_LIGHT, "active", 0, {1});
    ASSERT_EQ(createShadow(e(), 1, -1), 0);
    render();
    endFrame();  // the objects' update flags are cleared here
    runHandled(e(), CATEGORY_SHADOW, "active", 0, {1});
    render();
    EXPECT_EQ(pixel(600, 400)[0], 255) << "no volume yet";
    endFrame();
    runHandled(e(), CATEGORY_SHADOW, "defobj", 0, {1, -1});
    render();
    EXPECT_NEAR(pixel(600, 400)[0], 102, 3);
    endFrame();
    EXPECT_EQ(e().glStateFaults, 0) << "the passes leave the state as they found it";
}

}  // namespace
