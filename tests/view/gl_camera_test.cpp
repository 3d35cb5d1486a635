// Projection, stereo eye views and view capture on a real context.
#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "core/matrix.h"
#include "tests/support/headless_gl_fixture.h"
#include "view/camera.h"

namespace {

using GlCamera = HeadlessGlTest;

// A field of view of 0 becomes 60 degrees and a near plane of 0.1 is raised to 1. The expected
// entries follow from near 1, far 500 and an aspect of 1.5: -(500 + 1) / (500 - 1) and -2 * 500 *
// 1 / 499.
TEST_F(GlCamera, ProjectionDefaultsAndLimits) {
    applyProjection(e(), 0.1f, 500, 0);
    EXPECT_FLOAT_EQ(e().fov, 60);
    EXPECT_FLOAT_EQ(e().nearClip, 1);
    EXPECT_FLOAT_EQ(e().farClip, 500);
    float p[16];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    double f = 1.0 / std::tan(30.0 * M_PI / 180.0);
    EXPECT_NEAR(p[0], f / 1.5, 1e-5);
    EXPECT_NEAR(p[5], f, 1e-5);
    EXPECT_NEAR(p[10], -501.0 / 499.0, 1e-5);
    EXPECT_NEAR(p[14], -1000.0 / 499.0, 1e-5);
}

// Width over height would divide by zero here, so both the resize and a later projection change
// are checked.
TEST_F(GlCamera, ZeroHeightKeepsAFiniteProjection) {
    resizeView(e(), 300, 0, 0);
    float p[16];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    for (float x : p) EXPECT_TRUE(std::isfinite(x));
    applyProjection(e(), 1, 100, 45);
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    for (float x : p) EXPECT_TRUE(std::isfinite(x));
}

// Eye position and world view direction of a captured view matrix.
void eyeOf(const float view[16], float eye[3], float dir[3]) {
    // The eye is where the inverse view matrix puts the origin; subtracting it from the
    // transformed point ahead leaves the direction.
    float inv[16];
    ASSERT_TRUE(matrixInvert(view, inv));
    const float origin[3] = {0, 0, 0}, ahead[3] = {0, 0, -1};
    float a[3];
    matrixTransformPoint(inv, origin, eye);
    matrixTransformPoint(inv, ahead, a);
    for (int i = 0; i < 3; ++i) dir[i] = a[i] - eye[i];
}

TEST_F(GlCamera, StereoEyesSitSideBySideAndToeIn) {
    float rightEye[3], rightDir[3], leftEye[3], leftDir[3];
    GLint vp[4];
    applyRightEyeView(e());
    glGetIntegerv(GL_VIEWPORT, vp);
    // The right eye takes the right half, 600 pixels wide from x = 600, and the left eye the half
    // from 0.
    EXPECT_EQ(vp[0], 600);
    EXPECT_EQ(vp[2], 600);
    EXPECT_EQ(vp[3], 800);
    EXPECT_FALSE(e().viewChanged);
    // Read before the left eye's view is applied, which replaces viewMatrix.
    eyeOf(e().viewMatrix, rightEye, rightDir);

    applyLeftEyeView(e());
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[0], 0);
    EXPECT_EQ(vp[2], 600);
    EXPECT_EQ(e().viewport[0], 0) << "the capture reads the eye's viewport";
    eyeOf(e().viewMatrix, leftEye, leftDir);

    EXPECT_GT(rightEye[0], 0);
    EXPECT_LT(leftEye[0], 0);
    float d = std::hypot(rightEye[0] - leftEye[0], rightEye[2] - leftEye[2]);
    EXPECT_NEAR(d, 0.8f, 1e-4);
    EXPECT_LT(rightDir[0], 0) << "the right eye turns towards the middle";
    EXPECT_GT(leftDir[0], 0);
    // The angle is 0 straight ahead along -z and grows towards -x, so the right eye turns inward
    // by 0.3 degrees.
    EXPECT_NEAR(std::atan2(-rightDir[0], -rightDir[2]) * 180 / M_PI, 0.3, 1e-3);
}

TEST_F(GlCamera, CapturedFrustumFollowsTheCamera) {
    setCameraPosition(e(), 0, 0, -100);  // eye at (0, 0, 100)
    setCameraRotation(e(), 0, 180, 0);   // looking back towards +z
    // The view must be loaded before captureView, which takes its matrix from OpenGL.
    applyMonoView(e());
    captureView(e());
    EXPECT_FALSE(e().viewChanged);
    const float ahead[3] = {0, 0, 300}, behind[3] = {0, 0, -300};
    EXPECT_TRUE(pointInFrustum(e(), ahead));
    EXPECT_FALSE(pointInFrustum(e(), behind));
    float view[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, view);
    // Compared byte for byte, so the stored matrix has to be an exact copy.
    EXPECT_EQ(std::memcmp(view, e().viewMatrix, sizeof view), 0);
}

}  // namespace
