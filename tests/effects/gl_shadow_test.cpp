// Shadow volumes on a real context: counts past what the stencil holds.
#include <utility>
#include <vector>

#include "effects/shadow.h"
#include "elements/light.h"
#include "tests/effects/box_mesh.h"
#include "tests/models/gl_object_fixture.h"
#include "tests/support/handled_command.h"

namespace {

class ShadowCounts : public GlObjects {
protected:
    // A white quad 20 units ahead (engine space), `boxes` as object 1, light
    // 0 high above at (0, 100, 10), and a shadow cast by object 1, inactive.
    void casterUnderLight(const std::vector<Box>& boxes) {
        addQuad(0, 0, 0, -20);
        e().objects[1] = boxObject(e(), boxes);
        e().objectCount = 2;
        ASSERT_EQ(createLight(e(), -1), 0);
        runHandled(e(), CATEGORY_LIGHT, "position", 0, {0, 100, 10});
        runHandled(e(), CATEGORY_LIGHT, "active", 0, {1});
        ASSERT_EQ(createShadow(e(), 1, -1), 0);
    }
};

// A white quad 20 units ahead (engine space), a light high above at
// (0, 100, -10), and one caster of 301 boxes: a large one at (0, 50, -15)
// whose shadow covers the quad's centre, and 300 thin bars across the line
// of sight at y = 0.5, from 2 to 17 units ahead. The bars' volumes hang
// down across the line of sight in front of the quad: the centre pixel sees
// into each and out again, so its count goes up by 301 and down by 300.
// Saturating counts stop at 255 on the way up and end at 0. Counted in one
// draw with separate front and back operations or in two, the counts are
// the same.
TEST_F(ShadowCounts, ManyVolumesInFrontOfAShadowKeepItsCount) {
    std::vector<Box> boxes{{{0, 50, -15}, {1, 1, 1}}};
    for (int k = 0; k < 300; ++k) boxes.push_back({{0, 0.5f, -2 - 0.05f * k}, {1, 0.01f, 0.01f}});
    ASSERT_NO_FATAL_FAILURE(casterUnderLight(boxes));
    runHandled(e(), CATEGORY_SHADOW, "active", 0, {1});
    ASSERT_TRUE(e().shadows[0]->active);
    const int levels[] = {102, 255};  // darkened with wrapping counts; lost with saturating ones
    const bool separate = e().separateStencil;
    EXPECT_TRUE(separate) << "the driver has separate stencil operations";
    for (bool oneDraw : {true, false})
        for (bool wrap : {true, false}) {
            SCOPED_TRACE(wrap ? "wrapping" : "saturating");
            SCOPED_TRACE(oneDraw ? "separate operations" : "two draws");
            e().stencilWrap = wrap;
            e().separateStencil = oneDraw && separate;
            runHandled(e(), CATEGORY_SHADOW, "defobj", 0, {1, -1});
            render();
            Rgb centre = pixel(600, 400);
            EXPECT_NEAR(centre[0], levels[wrap ? 0 : 1], 3);
            endFrame();
        }
    e().separateStencil = separate;
}

// A volume is built again only when its caster or a light moved: a still
// frame traces nothing, a moved light traces the volume for its new place.
TEST_F(ShadowCounts, VolumesAreRebuiltOnlyWhenTheCasterOrALightMoves) {
    ASSERT_NO_FATAL_FAILURE(casterUnderLight({{{0, 50, -15}, {1, 1, 1}}}));
    runHandled(e(), CATEGORY_SHADOW, "active", 0, {1});
    runHandled(e(), CATEGORY_SHADOW, "defobj", 0, {1, -1});
    auto frameTriangles = [&] {
        render();
        const int32_t t = e().trianglesDrawn;
        const int shade = pixel(600, 400)[0];
        endFrame();
        return std::pair<int32_t, int>{t, shade};
    };
    frameTriangles();
    const auto still = frameTriangles();
    EXPECT_EQ(frameTriangles().first, still.first) << "nothing moved: no volume traced";
    EXPECT_NEAR(still.second, 102, 3) << "the quad's centre in the shadow";
    // The light moves far to the side: the shadow leaves the quad's centre.
    runHandled(e(), CATEGORY_LIGHT, "position", 0, {100, 100, 10});
    const auto moved = frameTriangles();
    EXPECT_GT(moved.first, still.first) << "the volume was traced again";
    EXPECT_EQ(moved.second, 255) << "the shadow follows the light";
    EXPECT_EQ(frameTriangles().first, still.first) << "and is kept afterwards";
}

// A shadow switched on while nothing changes has no volume until its object
// changes or "defobj" comes.
TEST_F(ShadowCounts, AShadowSwitchedOnLaterWaitsForAChange) {
    ASSERT_NO_FATAL_FAILURE(casterUnderLight({{{0, 50, -15}, {1, 1, 1}}}));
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
