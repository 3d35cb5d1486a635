// Debug overlays drawn over a real frame and read back before the swap.
// The camera looks down engine -z; a 2 x 2 quad ten units ahead spans
// window pixels 531 .. 669 by 331 .. 469 (69.3 pixels a unit).
#include <GL/gl.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/pass_state.h"
#include "elements/framer.h"
#include "engine/debug_overlays.h"
#include "engine/frame_passes.h"
#include "engine/frame_profile.h"
#include "resources/font.h"
#include "script/command.h"
#include "tests/models/gl_object_fixture.h"
#include "tests/resources/font_file_writer.h"
#include "tests/resources/test_images.h"
#include "tests/support/handled_command.h"

namespace {

using Frame = std::vector<unsigned char>;  // RGB rows from the bottom

class GlOverlays : public GlObjects {
protected:
    // Draws a frame with its overlay stage (after the scene, as the frame
    // end does) and reads it back.
    Frame frame() {
        render();
        runPassStage(e(), STAGE_OVERLAY);
        Frame f(size_t(e().windowWidth) * e().windowHeight * 3);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, e().windowWidth, e().windowHeight, GL_RGB, GL_UNSIGNED_BYTE, f.data());
        return f;
    }
    const unsigned char* at(const Frame& f, int x, int y) {
        return f.data() + 3 * (size_t(y) * e().windowWidth + x);
    }
    // Pixels of the frame for which `test` holds, within a rectangle.
    int count(const Frame& f, const std::function<bool(const unsigned char*)>& test, int x0 = 0, int y0 = 0,
              int x1 = -1, int y1 = -1) {
        if (x1 < 0) x1 = e().windowWidth;
        if (y1 < 0) y1 = e().windowHeight;
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += test(at(f, x, y)) ? 1 : 0;
        return n;
    }
    void loadSolidFont() {
        ASSERT_TRUE(writeSolid(temp.file("font.png"), 64, 64, {255, 255, 255, 255}, 32));
        std::ofstream(temp.file("font.fnt"), std::ios::binary) << solidGlyphFile("0123456789-,", 8, 16, 10);
        loadFont(e());
        ASSERT_TRUE(fontReady(e()));
    }
    int framerWithKeys(int target, float y) {
        int slot = createFramer(e(), target);
        runHandled(e(), CATEGORY_FRAMER, "totalkeys", slot, {2, 30});
        runHandled(e(), CATEGORY_FRAMER, "position", slot, {0, -2, y, 10});
        runHandled(e(), CATEGORY_FRAMER, "position", slot, {1, 2, y, 10});
        return slot;
    }
};

bool yellow(const unsigned char* p) { return p[0] > 200 && p[1] > 200 && p[2] < 60; }
bool green(const unsigned char* p) { return p[0] < 60 && p[1] > 200 && p[2] < 60; }
bool darkGreen(const unsigned char* p) { return p[0] < 20 && p[1] > 110 && p[1] < 145 && p[2] < 20; }
bool white(const unsigned char* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }
// The face label colour, or brighter where labels overlap (they add).
bool olive(const unsigned char* p) {
    return p[0] > 110 && p[1] > 110 && p[0] - p[1] < 10 && p[1] - p[0] < 10 && p[2] < 20;
}

TEST_F(GlOverlays, GeometryOneOutlinesAnObjectsScreenRectangleInYellow) {
    addQuad(0, 0, 0, -10);
    Frame plain = frame();
    EXPECT_EQ(count(plain, yellow), 0);
    runHandled(e(), CATEGORY_SCENE, "geometry", 1);  // a scene argument comes in the index
    ASSERT_EQ(e().debugView, 1);
    Frame boxed = frame();
    // Along the row and the column through the centre: yellow at the four
    // edges of the quad and nowhere else.
    EXPECT_GT(count(boxed, yellow, 527, 400, 535, 401), 0) << "left edge";
    EXPECT_GT(count(boxed, yellow, 666, 400, 674, 401), 0) << "right edge";
    EXPECT_GT(count(boxed, yellow, 600, 327, 601, 335), 0) << "bottom edge";
    EXPECT_GT(count(boxed, yellow, 600, 466, 601, 474), 0) << "top edge";
    EXPECT_EQ(count(boxed, yellow, 536, 336, 665, 465), 0) << "inside";
    EXPECT_EQ(count(boxed, yellow) - count(boxed, yellow, 527, 327, 674, 474), 0) << "outside the rectangle";
    EXPECT_TRUE(checkGlStateAtFrameEnd(e()));
}

TEST_F(GlOverlays, ViewFourDrawsCameraPathsYellowAndObjectPathsGreenAtZNegated) {
    addQuad(0, 0, 0, -30);  // behind the paths, out of their way
    framerWithKeys(-1, 1);  // y = 1: the row 69 pixels above the centre
    framerWithKeys(0, -1);
    e().debugView = 4;
    Frame f = frame();
    EXPECT_GT(count(f, yellow, 600, 465, 601, 474), 0) << "the camera's path";
    EXPECT_GT(count(f, green, 600, 326, 601, 335), 0) << "the object's path";
    EXPECT_GT(count(f, yellow, 470, 465, 471, 474), 0) << "it runs from x = -2 ...";
    EXPECT_GT(count(f, yellow, 730, 465, 731, 474), 0) << "... to x = 2";
    EXPECT_EQ(count(f, yellow, 0, 0, 450, 800) + count(f, yellow, 750, 0, 1200, 800), 0) << "and no further";
    EXPECT_TRUE(checkGlStateAtFrameEnd(e()));
}

TEST_F(GlOverlays, ViewsTwoAndThreeLabelVerticesAndFacesNearTheCamera) {
    loadSolidFont();
    cObject& o = addQuad(0, 0, 0, -2);
    for (float& c : material(o).diffuse) c = 0;
    material(o).diffuse[3] = 1;
    Frame none = frame();
    EXPECT_EQ(count(none, darkGreen) + count(none, olive), 0);
    e().debugView = 2;
    Frame vertices = frame();
    // Labels at scale 0.01 are 0.16 units tall: 55 pixels at two units. The
    // corner (-1, 1) is at pixel (254, 746); its label "0-3" starts there.
    EXPECT_GT(count(vertices, darkGreen, 254, 746, 290, 800), 500) << "the label of vertex 3";
    EXPECT_EQ(count(vertices, olive), 0);
    e().debugView = 3;
    Frame faces = frame();
    // Faces 0 and 1 both start at vertex 0, the corner (-1, -1) at (254, 54).
    EXPECT_GT(count(faces, olive, 254, 54, 290, 100), 500) << "the label of face 0";
    EXPECT_EQ(count(faces, darkGreen), 0);
    EXPECT_TRUE(checkGlStateAtFrameEnd(e()));
}

TEST_F(GlOverlays, OverlaysGoUnderTheFadeAndTheHudOverIt) {
    loadSolidFont();
    addQuad(0, 0, 0, -10);
    e().debugView = 1;
    e().hud = true;
    e().fadeActive = true;
    const float black[4] = {0, 0, 0, 0.999f};
    std::copy(black, black + 4, e().fadeColor);
    e().fadeStep = 0;
    Frame f = frame();
    EXPECT_EQ(count(f, yellow), 0) << "the box lies under the fade";
    // The HUD's first glyph, a digit 8 x 16 texels at scale 0.6, from (10, 10).
    const unsigned char* glyph = at(f, 12, e().windowHeight - 1 - 14);
    EXPECT_GT(glyph[0] + glyph[1] + glyph[2], 3 * 200) << "the HUD lies over it";
}

TEST_F(GlOverlays, AnyOtherViewGivesThePictureOfViewZero) {
    loadSolidFont();
    addQuad(0, 0, 0, -2);
    framerWithKeys(-1, 0);
    Frame plain = frame();
    for (int view : {6, 7, -1}) {
        e().debugView = view;
        EXPECT_TRUE(frame() == plain) << view;
        EXPECT_TRUE(checkGlStateAtFrameEnd(e())) << view;
    }
}

TEST_F(GlOverlays, ViewFiveListsEveryRowOfTheProfileInWhite) {
    loadSolidFont();
    addQuad(0, 0, 0, -10);
    ASSERT_NE(createFrameProfile(e()), nullptr);
    const int rows = e().profile->rowCount;
    Frame plain = frame();
    e().debugView = profileOverlayView;
    Frame f = frame();
    EXPECT_TRUE(checkGlStateAtFrameEnd(e()));
    deleteFrameProfile(e());
    // The lines go down from 70 pixels below the top, 14 apart: a heading,
    // one per row, then the frame's; the numbers are digits of the font.
    const int h = e().windowHeight;
    const int lastTop = 70 + 14 * (rows + 1);
    EXPECT_EQ(count(plain, white, 0, h - lastTop - 14, 400, h - 60), 0);
    EXPECT_GT(count(f, white, 0, h - 84 - 14, 400, h - 84), 20) << "the first row";
    EXPECT_GT(count(f, white, 0, h - lastTop - 14, 400, h - lastTop), 20) << "the frame's line";
}

}  // namespace
