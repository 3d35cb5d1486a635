// Picking under the view centre and camera collision, with objects placed by hand.
#include <GL/gl.h>

#include <cmath>

#include "engine/frame.h"
#include "engine/input.h"
#include "models/mesh.h"
#include "models/object.h"
#include "models/picking.h"
#include "tests/support/headless_gl_fixture.h"
#include "view/camera.h"

namespace {

// A box from lo to hi in corner order; corners only matter as a set here.
void setBox(float box[8][3], const float lo[3], const float hi[3]) {
    for (int i = 0; i < 8; ++i) {
        box[i][0] = (i & 1) ? hi[0] : lo[0];
        box[i][1] = (i & 2) ? hi[1] : lo[1];
        box[i][2] = (i & 4) ? hi[2] : lo[2];
    }
}

class GlPicking : public HeadlessGlTest {
protected:
    // An active, visible object with one visible surface spanning lo..hi.
    cObject* addObject(int slot, const float lo[3], const float hi[3]) {
        auto* o = new cObject;
        o->active = true;
        o->visible = 1;
        o->surfaces = new Surface[1];
        o->surfaceCount = 1;
        o->surfaces[0].visible = 1;
        setBox(o->localBox, lo, hi);
        setBox(o->surfaces[0].localBox, lo, hi);
        updateMatrix(*o);
        e().objects[slot] = o;
        if (e().objectCount <= slot) e().objectCount = slot + 1;
        return o;
    }
    // Renders a frame whose centre pixel has depth at distance z (or sky).
    void renderFrame(float wallZ, bool wall) {
        ASSERT_TRUE(frameBeginAt(e(), 1000 + ++frames));
        frameDraw();
        if (wall) {
            glDisable(GL_CULL_FACE);
            glDisable(GL_TEXTURE_2D);
            glBegin(GL_QUADS);
            glVertex3f(-50, -50, wallZ);
            glVertex3f(50, -50, wallZ);
            glVertex3f(50, 50, wallZ);
            glVertex3f(-50, 50, wallZ);
            glEnd();
            glEnable(GL_CULL_FACE);
            glEnable(GL_TEXTURE_2D);
        }
        frameEnd();
    }
    int frames = 0;
};

TEST_F(GlPicking, CentrePickFindsTheObjectAndTheSkyFindsNone) {
    const float lo[3] = {-5, -5, -32}, hi[3] = {5, 5, -28};
    addObject(2, lo, hi);
    renderFrame(-30, true);
    EXPECT_EQ(pickObject(e()), 2);
    renderFrame(0, false);  // nothing drawn: depth 1.0 at the centre
    EXPECT_EQ(pickObject(e()), -1);
}

TEST_F(GlPicking, PickSkipsInactiveAndInvisibleObjects) {
    const float lo[3] = {-5, -5, -32}, hi[3] = {5, 5, -28};
    cObject* hidden = addObject(0, lo, hi);
    cObject* inactive = addObject(1, lo, hi);
    inactive->active = false;
    addObject(3, lo, hi);
    renderFrame(-30, true);
    hidden->visible = 0;  // as if the last frustum test had failed
    EXPECT_EQ(pickObject(e()), 3);
}

TEST_F(GlPicking, SelectKeyCyclesFreeSelectedOrbit) {
    const float lo[3] = {-5, -5, -32}, hi[3] = {5, 5, -28};
    addObject(1, lo, hi);
    renderFrame(-30, true);
    handleKey(e(), e().keys.keySelect);
    EXPECT_EQ(e().focus, 1);
    handleKey(e(), e().keys.keySelect);
    EXPECT_EQ(e().focus, -2);
    handleKey(e(), e().keys.keySelect);
    EXPECT_EQ(e().focus, -1);
    renderFrame(0, false);
    handleKey(e(), e().keys.keySelect);
    EXPECT_EQ(e().focus, -1) << "over the sky nothing is selected";
}

TEST_F(GlPicking, WalkingIntoAWallStopsOnlyTheBlockedAxis) {
    // A wall across z from -21 to -19, wide in x and y. The camera walks
    // diagonally towards it: yaw -45 moves the eye by (-x, -z).
    const float lo[3] = {-100, -100, -21}, hi[3] = {100, 100, -19};
    addObject(0, lo, hi);
    e().collide = 1;
    e().moveSpeed = 2;
    e().cameraRot[1] = -45;
    e().cameraPos[2] = 17.5f;  // eye at z = -17.5, just outside the grown box (-22, -18)
    handleKey(e(), e().keys.keyForward);
    EXPECT_FLOAT_EQ(e().cameraPos[2], 17.5f) << "the move into the wall is undone";
    EXPECT_NEAR(e().cameraPos[0], 2 * std::sqrt(0.5f), 1e-4) << "the sideways part of the move stays";
}

TEST_F(GlPicking, CollisionIgnoresSurfacesOutsideTheView) {
    const float lo[3] = {-100, -100, -21}, hi[3] = {100, 100, -19};
    cObject* wall = addObject(0, lo, hi);
    wall->surfaces[0].visible = 0;
    e().collide = 1;
    e().moveSpeed = 2;
    e().cameraPos[2] = 17.5f;
    handleKey(e(), e().keys.keyForward);
    EXPECT_FLOAT_EQ(e().cameraPos[2], 19.5f);
}

}  // namespace

namespace {

// A surface without vertices has an empty box: it is never in view, never
// picked and never blocks the camera (an inverted box of +-65535 did all three).
TEST_F(GlPicking, SurfacesWithoutVerticesTakeNoPart) {
    auto* empty = new cObject;
    empty->active = true;
    empty->surfaces = new Surface[1];
    empty->surfaceCount = 1;
    computeBounds(*empty);
    updateMatrix(*empty);
    EXPECT_TRUE(empty->emptyBox);
    EXPECT_TRUE(empty->surfaces[0].emptyBox);
    e().objects[0] = empty;
    e().objectCount = 1;
    const float lo[3] = {-5, -5, -32}, hi[3] = {5, 5, -28};
    addObject(1, lo, hi);

    renderFrame(-30, true);
    EXPECT_EQ(empty->visible, 0) << "the frustum test leaves an empty object out";
    EXPECT_EQ(empty->surfaces[0].visible, 0);
    empty->visible = empty->surfaces[0].visible = 1;  // even when its test is off
    EXPECT_EQ(pickObject(e()), 1) << "the object under the centre, not the empty one before it";

    e().collide = 1;
    e().moveSpeed = 2;
    handleKey(e(), e().keys.keyForward);
    EXPECT_FLOAT_EQ(e().cameraPos[2], 2.0f) << "the camera walks on";
}

}  // namespace
