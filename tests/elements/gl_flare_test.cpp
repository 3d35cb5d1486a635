// Lens flares on a real context: the frame's depth reads against the
// documented read of one pixel per point, fades stepped once per frame,
// the discs' rim, and bad indices and slots.
#include <GL/gl.h>
#include <GL/glu.h>

#include <fstream>

#include "elements/flare.h"
#include "engine/command_entry.h"
#include "engine/frame.h"
#include "script/command.h"
#include "tests/support/handled_command.h"
#include "tests/support/headless_gl_fixture.h"
#include "view/camera.h"

namespace {

class GlFlare : public HeadlessGlTest {
protected:
    int32_t run(uint8_t category, const char* name, float index, float a = 0, float b = 0, float c = 0,
                float d = 0) {
        return runHandled(e(), category, name, index, {a, b, c, d});
    }
    // A flare at (x, y, z) of the script, active, of half size 0.1; its slot.
    float newFlare(float x, float y, float z) {
        const float slot = static_cast<float>(run(CATEGORY_NEW, "cFlare", -1));
        run(CATEGORY_FLARE, "position", slot, x, y, z);
        run(CATEGORY_FLARE, "size", slot, 0.1f);
        run(CATEGORY_FLARE, "active", slot, 1);
        return slot;
    }
    // Draws a frame (both eyes in stereo) up to its end, which `end` finishes.
    void draw(bool stereo = false) {
        e().stereo = stereo;
        ASSERT_TRUE(frameBeginAt(e(), clock += 20));
        if (stereo) {
            applyRightEyeView(e());
            frameDraw();
            applyLeftEyeView(e());
        }
        frameDraw();
    }
    void end() {
        frameEnd();
        EXPECT_EQ(e().glStateFaults, 0) << (e().glStateCulprit ? e().glStateCulprit : "");
    }
    // An opaque 4 x 4 quad object at script (x, 0, z).
    void addWall(float x, float z) {
        std::ofstream(dataFolder + "/wall.obj")
            << "v -2 -2 0\nv 2 -2 0\nv 2 2 0\nv -2 2 0\nf 1 2 3\nf 1 3 4\n";
        const float slot = static_cast<float>(run(CATEGORY_LOAD, "wall", -1));
        run(CATEGORY_OBJECT, "position", slot, x, 0, z);
        run(CATEGORY_OBJECT, "active", slot, 1);
    }
    int32_t clock = 1000;
};

// The documented test: project with the current matrices and read one pixel.
bool seenByOnePixelRead(const Engine& e, const float p[3]) {
    double m[16], proj[16], x, y, z;
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    gluProject(p[0], p[1], p[2], m, proj, e.viewport, &x, &y, &z);
    float depth = -1;
    glReadPixels(static_cast<int>(x), static_cast<int>(y), 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return depth >= z;
}

TEST_F(GlFlare, TheFramesReadsAgreeWithOnePixelReadsAndHideWhatIsOutOfView) {
    addWall(-2, 8);  // covers the left of the view
    struct Case {
        const char* what;
        float x, y, z;
        bool inView, seen;
    } cases[] = {
        {"in the open", 3, 0, 10, true, true},
        {"behind the wall", -2, 0, 12, true, false},
        {"in front of the wall", -1, 0, 5, true, true},
        {"on the wall's edge, behind", -0.05f, 0.5f, 12, true, false},
        {"off to the right", 100, 0, 10, false, false},
        {"behind the camera", 0.5f, 0, -10, false, false},
        {"beyond the far plane", 0, 0, 90000, false, false},
    };
    for (const Case& c : cases) newFlare(c.x, c.y, c.z);
    draw();
    for (int k = 0; k < static_cast<int>(sizeof cases / sizeof cases[0]); ++k) {
        const Case& c = cases[k];
        const cFlare& f = *e().flares[k];
        EXPECT_EQ(f.pointSeen[0], c.seen) << c.what;
        if (c.inView) {
            EXPECT_EQ(f.pointSeen[0], seenByOnePixelRead(e(), f.position)) << c.what;
        }
    }
    end();
}

TEST_F(GlFlare, FadesStepOncePerFrameAndOnlyOnceTheTickHasPassed) {
    const float slot = newFlare(0, 0, 10);
    const cFlare& f = *e().flares[static_cast<int>(slot)];
    draw();
    end();
    EXPECT_EQ(f.pointFade[0], 25) << "due: the clock passed creation + 10";
    for (int n = 2; n <= 12; ++n) {
        draw(true);
        end();
        EXPECT_EQ(f.pointFade[0], n <= 11 ? 25 * n : 275) << "frame " << n;
    }
    EXPECT_EQ(f.visible, 1);
    // A step of 0 holds it.
    run(CATEGORY_FLARE, "speed", slot, 300);
    draw();
    end();
    EXPECT_EQ(f.pointFade[0], 275);
}

// A fan of four segments leaves its last quarter (upper left) open; six
// segments close it. The discs of set 4 all sit at the screen centre for a
// flare there, with a lit centre.
TEST_F(GlFlare, SixSegmentsCloseTheDiscsFourLeaveAQuarterOpen) {
    const float slot = newFlare(0, 0, 10);
    run(CATEGORY_FLARE, "size", slot, 0);
    run(CATEGORY_FLARE, "test", slot, 0);
    run(CATEGORY_FLARE, "set", slot, 4);
    struct Case {
        float segments;
        bool upperLeftLit;
    } cases[] = {{4, false}, {6, true}, {0, true}};  // 0 keeps six
    for (const Case& c : cases) {
        run(CATEGORY_FLARE, "lens", slot, 1, 0, c.segments, 1);
        draw();
        unsigned char upperLeft[3], upperRight[3];
        readPixel(560, 430, upperLeft);
        readPixel(640, 430, upperRight);
        end();
        EXPECT_GT(upperRight[0], 60) << c.segments;
        if (c.upperLeftLit)
            EXPECT_GT(upperLeft[0], 60) << c.segments;
        else
            EXPECT_EQ(upperLeft[0], 0) << c.segments;
    }
}

TEST_F(GlFlare, BadListsIndicesAndGoneObjectsAreSkipped) {
    addWall(0, 10);
    const float slot = static_cast<float>(run(CATEGORY_NEW, "cFlare", 0));
    run(CATEGORY_FLARE, "add", slot, 0, 0, 1);
    run(CATEGORY_FLARE, "add", slot, 0, 3, 1);
    run(CATEGORY_FLARE, "add", slot, 0, 0, 700);
    run(CATEGORY_FLARE, "add", slot, 0, -2, -2);
    run(CATEGORY_FLARE, "offset", slot, 0, 0, 0, 1);  // in front of the wall
    run(CATEGORY_FLARE, "size", slot, 0.2f);
    run(CATEGORY_FLARE, "lens", slot, 1, 1, 6, 0);
    run(CATEGORY_FLARE, "change", slot, 1);
    run(CATEGORY_FLARE, "active", slot, 1);
    const cFlare& f = *e().flares[static_cast<int>(slot)];
    for (float texture : {300.0f, -5.0f, 0.0f, 32767.0f}) {
        run(CATEGORY_FLARE, "texture", slot, texture);
        draw();
        end();
    }
    EXPECT_GT(f.pointFade[0], 0) << "the good point is read and fades in";
    EXPECT_GT(e().trianglesDrawn, 0);
    run(CATEGORY_DELETE, "cObject", 0);
    draw();
    end();
    EXPECT_EQ(e().trianglesDrawn, 0) << "the object gone";
    run(CATEGORY_FLARE, "add", slot, -7, 0, 0);
    draw();
    end();
    run(CATEGORY_DELETE, "cFlare", slot);
    draw();
    end();
}

}  // namespace
