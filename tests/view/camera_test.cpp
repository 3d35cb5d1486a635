// Camera conversions, movement, orbit and frustum planes without a context.
#include "view/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/engine.h"
#include "core/matrix.h"
#include "engine/input.h"
#include "models/object.h"

namespace {

// The camera transform the engine loads for the mono view, on the CPU.
void viewMatrixOf(const Engine& e, float m[16]) {
    // Calls made later act on a point first, so a point is moved by cameraPos and then rotated.
    // This makes cameraPos the negated eye position.
    matrixIdentity(m);
    matrixRotate(m, e.cameraRot[0], 1, 0, 0);
    matrixRotate(m, e.cameraRot[1], 0, 1, 0);
    matrixRotate(m, e.cameraRot[2], 0, 0, 1);
    matrixTranslate(m, e.cameraPos[0], e.cameraPos[1], e.cameraPos[2]);
}

// World-space direction the camera looks along.
void viewDirection(const Engine& e, float dir[3]) {
    // The inverse view matrix takes the eye-space origin and the point one unit ahead back to the
    // world; their difference drops the translation and leaves a unit vector. ASSERT_TRUE needs a
    // void function, hence the result in dir.
    float m[16], inv[16];
    viewMatrixOf(e, m);
    ASSERT_TRUE(matrixInvert(m, inv));
    const float ahead[3] = {0, 0, -1}, origin[3] = {0, 0, 0};
    float a[3], o[3];
    matrixTransformPoint(inv, ahead, a);
    matrixTransformPoint(inv, origin, o);
    for (int i = 0; i < 3; ++i) dir[i] = a[i] - o[i];
}

std::unique_ptr<Engine> runningEngine() {
    auto e = std::make_unique<Engine>();
    e->running = true;
    return e;
}

// Script x, y and pitch change sign on the way into the engine, while z, yaw and roll are kept.
TEST(Camera, ScriptToEngineConversions) {
    auto e = runningEngine();
    auto* o = new cObject;
    // Both flags are cleared first, so finding them set proves that the call did it.
    o->update = false;
    // Slots 0 and 1 are not filled, so the object is reached only by a walk that gets past them up
    // to objectCount.
    e->objects[2] = o;
    e->objectCount = 3;
    e->viewChanged = false;
    setCameraPosition(*e, 10, 20, 30);
    EXPECT_FLOAT_EQ(e->cameraPos[0], -10);
    EXPECT_FLOAT_EQ(e->cameraPos[1], -20);
    EXPECT_FLOAT_EQ(e->cameraPos[2], 30);
    EXPECT_TRUE(e->viewChanged);
    EXPECT_TRUE(o->update) << "a camera change re-tests every object";
    setCameraRotation(*e, 5, 6, 7);
    EXPECT_FLOAT_EQ(e->cameraRot[0], -5);
    EXPECT_FLOAT_EQ(e->cameraRot[1], 6);
    EXPECT_FLOAT_EQ(e->cameraRot[2], 7);
    delete o;
}

// Script position (1, 2, 3) is stored as (-1, -2, 3). Adding that to the object's (1, 2, -3) gives
// the origin, which is where the eye sits in view space.
TEST(Camera, ScriptPositionPutsTheEyeWhereAnObjectWouldBe) {
    auto e = runningEngine();
    setCameraPosition(*e, 1, 2, 3);
    float m[16];
    viewMatrixOf(*e, m);
    const float objectAtSamePlace[3] = {1, 2, -3};  // objects store (x, y, -z)
    float v[3];
    matrixTransformPoint(m, objectAtSamePlace, v);
    EXPECT_NEAR(v[0], 0, 1e-5);
    EXPECT_NEAR(v[1], 0, 1e-5);
    EXPECT_NEAR(v[2], 0, 1e-5);
}

TEST(Camera, ForwardAndBackMoveTheEyeAlongTheViewDirection) {
    const float angles[][2] = {{0, 0}, {0, 90}, {30, 45}, {-20, 200}, {60, -30}};
    for (const auto& a : angles) {
        auto e = runningEngine();
        e->cameraRot[0] = a[0];
        e->cameraRot[1] = a[1];
        e->moveSpeed = 4;
        float dir[3];
        viewDirection(*e, dir);
        handleKey(*e, e->keys.keyForward);
        // cameraPos is the negated eye, so it is negated again here. With no rotation dir is (0,
        // 0, -1), the eye moves to z = -4 and cameraPos[2] becomes 4.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(-e->cameraPos[i], 4 * dir[i], 1e-4) << "pitch " << a[0] << " yaw " << a[1];
        // Two steps back from +4 end at -4, which tests the return and a step beyond the start.
        handleKey(*e, e->keys.keyBack);
        handleKey(*e, e->keys.keyBack);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(-e->cameraPos[i], -4 * dir[i], 1e-4);
    }
}

// Two turns right and one left leave 2.5 + 2.5 - 2.5 = 2.5 degrees, and turning must not move the
// eye.
TEST(Camera, TurnKeysChangeYawByTurnSpeed) {
    auto e = runningEngine();
    e->turnSpeed = 2.5f;
    handleKey(*e, e->keys.keyRight);
    handleKey(*e, e->keys.keyRight);
    handleKey(*e, e->keys.keyLeft);
    EXPECT_FLOAT_EQ(e->cameraRot[1], 2.5f);
    EXPECT_FLOAT_EQ(e->cameraPos[0], 0);
    EXPECT_FLOAT_EQ(e->cameraPos[2], 0);
}

// The start (3, 4, 12) has length sqrt(9 + 16 + 144) = 13. After any spin the origin must land at
// (0, 0, -13) in view space: same distance, centred, in front.
TEST(Camera, OrbitKeepsRadiusAndLooksAtTheOrigin) {
    const float spins[][2] = {{0, 0}, {30, 0}, {0, 20}, {-75, 40}, {180, -60}};
    for (const auto& s : spins) {
        auto e = runningEngine();
        e->cameraPos[0] = 3;
        e->cameraPos[1] = 4;
        e->cameraPos[2] = 12;  // distance 13
        setSpin(*e, s[0], s[1]);
        EXPECT_FLOAT_EQ(e->orbitRadius, 13);
        float len = std::sqrt(e->cameraPos[0] * e->cameraPos[0] + e->cameraPos[1] * e->cameraPos[1] +
                              e->cameraPos[2] * e->cameraPos[2]);
        EXPECT_NEAR(len, 13, 1e-4);
        float m[16], v[3];
        viewMatrixOf(*e, m);
        const float origin[3] = {0, 0, 0};
        matrixTransformPoint(m, origin, v);
        EXPECT_NEAR(v[0], 0, 1e-4) << s[0] << "," << s[1];
        EXPECT_NEAR(v[1], 0, 1e-4) << s[0] << "," << s[1];
        EXPECT_NEAR(v[2], -13, 1e-4) << "the origin lies straight ahead";
    }
}

// The azimuth starts at 90, so two spins of 15 give 120, and setSpin(0, 0) returns to 90 instead
// of adding to it. The elevation starts at 0.
TEST(Camera, SpinAccumulatesAndSetSpinReplaces) {
    auto e = runningEngine();
    e->cameraPos[2] = 10;
    spinCamera(*e, 15, 5);
    spinCamera(*e, 15, 5);
    EXPECT_FLOAT_EQ(e->orbitAzimuth, 120);
    EXPECT_FLOAT_EQ(e->orbitElevation, 10);
    setSpin(*e, 0, 0);
    EXPECT_FLOAT_EQ(e->orbitAzimuth, 90);
    EXPECT_FLOAT_EQ(e->orbitElevation, 0);
    // The radius of 10 survives the spins; the eye ends at z = 10, stored negated.
    EXPECT_NEAR(e->cameraPos[2], -10, 1e-4);
}

// With a radius of 0 there is nothing to circle, yet the angles still follow: pitch is the negated
// elevation, yaw is 90 minus the azimuth of 90 + 30.
TEST(Camera, OrbitAtTheOriginStaysThereButTurns) {
    auto e = runningEngine();
    spinCamera(*e, 30, 10);
    EXPECT_EQ(e->cameraPos[0], 0);
    EXPECT_EQ(e->cameraPos[1], 0);
    EXPECT_EQ(e->cameraPos[2], 0);
    EXPECT_FLOAT_EQ(e->cameraRot[0], -10);
    EXPECT_FLOAT_EQ(e->cameraRot[1], 90 - 120);
}

// Column-major perspective matrix as gluPerspective builds it.
void perspective(double fovDegrees, double aspect, double zNear, double zFar, double p[16]) {
    // Dividing by 360 halves the angle and turns it into radians: 90 degrees gives tan(45 degrees)
    // = 1, so f is 1.
    double f = 1.0 / std::tan(fovDegrees * M_PI / 360.0);
    for (int i = 0; i < 16; ++i) p[i] = 0;
    p[0] = f / aspect;
    p[5] = f;
    p[10] = (zFar + zNear) / (zNear - zFar);
    p[11] = -1;
    p[14] = 2 * zFar * zNear / (zNear - zFar);
}

// Index of the only failing plane, -1 when none fails, -2 when several do.
int failingPlane(const float planes[6][4], float x, float y, float z) {
    // A point exactly on a plane counts as failing. Once the result is -2, further failures keep
    // it there.
    int failed = -1;
    for (int i = 0; i < 6; ++i)
        if (planes[i][0] * x + planes[i][1] * y + planes[i][2] * z + planes[i][3] <= 0)
            failed = failed == -1 ? i : -2;
    return failed;
}

// At 90 degrees and aspect 1 the view is as wide to each side as it is deep, so at z = -10 it
// reaches 10: x = 9 passes and x = 20 fails the right plane alone.
TEST(Frustum, PlanesInOrderRightLeftBottomTopFarNear) {
    double p[16], m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    perspective(90, 1, 1, 100, p);
    float planes[6][4];
    computeFrustum(p, m, planes);
    struct Case {
        float x, y, z;
        int plane;
    } cases[] = {
        {0, 0, -10, -1},  {9, -9, -10, -1}, {20, 0, -10, 0}, {-20, 0, -10, 1},
        {0, -20, -10, 2}, {0, 20, -10, 3},  {0, 0, -150, 4}, {0, 0, -0.5f, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failingPlane(planes, c.x, c.y, c.z), c.plane) << c.x << " " << c.y << " " << c.z;
    // A point behind the camera can fail several planes at once, so no single index is expected.
    EXPECT_NE(failingPlane(planes, 0, 0, 10), -1) << "behind the camera";
}

// The identity matrix of the test above cannot tell eye space from world space; a moved and turned
// camera can.
TEST(Frustum, PlanesAreInWorldSpaceWhenTheCameraMoved) {
    auto e = runningEngine();
    setCameraPosition(*e, 0, 0, 50);  // eye at (0, 0, -50) in engine space
    setCameraRotation(*e, 0, 90, 0);  // looking along +x
    float mv[16];
    viewMatrixOf(*e, mv);
    double p[16], m[16];
    perspective(60, 1.5, 1, 1000, p);
    for (int i = 0; i < 16; ++i) m[i] = mv[i];
    // The planes go into the engine itself because pointInFrustum takes only the engine and a
    // point.
    computeFrustum(p, m, e->frustum);
    const float eye[3] = {0, 0, -50};
    const float ahead[3] = {100, 0, -50}, behind[3] = {-100, 0, -50}, aside[3] = {0, 0, 50};
    EXPECT_TRUE(pointInFrustum(*e, ahead));
    EXPECT_FALSE(pointInFrustum(*e, behind));
    EXPECT_FALSE(pointInFrustum(*e, aside));
    EXPECT_FALSE(pointInFrustum(*e, eye)) << "the eye itself is before the near plane";
}

}  // namespace
