// Camera, projection and view capture.
#include "view/camera.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "core/engine.h"
#include "core/numbers.h"
#include "core/slots.h"
#include "models/object.h"

// Keeps the camera and projection in the Engine and loads them into OpenGL. The camera setters and
// orbit functions only store position and angles and mark the scene changed; the modelview matrix
// follows when one of the mono or eye views is applied. captureView then reads the matrices back,
// fills the frustum that pointInFrustum tests and clears viewChanged. A view must therefore be
// loaded before it is captured, and captured before points are tested against it. The eye views
// capture themselves; the mono view leaves that to its caller.
void markSceneChanged(Engine& e) {
    e.viewChanged = true;
    slotsOf(e.objects, e.objectCount).each([](cObject& o) { o.update = true; });
}

void setCameraPosition(Engine& e, float x, float y, float z) {
    e.cameraPos[0] = -x;
    e.cameraPos[1] = -y;
    e.cameraPos[2] = z;
    markSceneChanged(e);
}

void setCameraRotation(Engine& e, float rx, float ry, float rz) {
    e.cameraRot[0] = -rx;
    e.cameraRot[1] = ry;
    e.cameraRot[2] = rz;
    markSceneChanged(e);
}

void applyProjection(Engine& e, float nearClip, float farClip, float fov) {
    // The corrected values are stored, so resizeView and applyFog can use them again as they are:
    // a near distance of 0.25 is kept as 1.
    e.fov = fov == 0.0f ? 60.0f : fov;
    e.nearClip = nearClip < 1.0f ? 1.0f : nearClip;
    e.farClip = farClip;
    // A minimised window has height 0; its aspect is taken as 1 so the
    // projection stays finite until a real size arrives.
    float aspect =
        e.windowHeight > 0 ? static_cast<float>(e.windowWidth) / static_cast<float>(e.windowHeight) : 1.0f;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(e.fov, aspect, e.nearClip, e.farClip);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    markSceneChanged(e);
}

void resizeView(Engine& e, int width, int height, double aspect) {
    if (!e.hglrc) return;
    platformMakeCurrent(e.hwnd, e.hglrc);
    if (width > -1 && height > -1) {
        e.windowWidth = static_cast<int16_t>(width);
        e.windowHeight = static_cast<int16_t>(height);
    } else if (e.hwnd) {
        int w = 0, h = 0;
        platformClientSize(e.hwnd, &w, &h);
        e.windowWidth = static_cast<int16_t>(w);
        e.windowHeight = static_cast<int16_t>(h);
    }
    glViewport(0, 0, e.windowWidth, e.windowHeight);
    // An aspect passed in shapes this one matrix and is not stored; a later applyProjection goes
    // back to the window's ratio, such as 800 / 600 = 1.33.
    if (aspect == 0.0)
        aspect = e.windowHeight > 0 ? static_cast<double>(e.windowWidth) / e.windowHeight : 1.0;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(e.fov, aspect, e.nearClip, e.farClip);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glGetIntegerv(GL_VIEWPORT, e.viewport);
    markSceneChanged(e);
}

namespace {
// The camera transform with the given x translation (the eyes shift it).
void loadCameraTransform(const Engine& e, float translateX) {
    glLoadIdentity();
    // OpenGL applies the last call to a vertex first: translate, then turn about z, y and x, then
    // scale. Another order would turn the scene about a different point.
    glScalef(e.viewScale[0], e.viewScale[1], e.viewScale[2]);
    glRotatef(e.cameraRot[0], 1, 0, 0);
    glRotatef(e.cameraRot[1], 0, 1, 0);
    glRotatef(e.cameraRot[2], 0, 0, 1);
    glTranslatef(translateX, e.cameraPos[1], e.cameraPos[2]);
}

void applyEyeView(Engine& e, int viewportX, float lensOffset, float toeIn) {
    int half = truncToInt(e.windowWidth * 0.5f);
    glViewport(viewportX ? half : 0, 0, half, e.windowHeight);
    loadCameraTransform(e, e.cameraPos[0] + lensOffset);
    glRotatef(toeIn, 0, 1, 0);
    captureView(e);
}
}  // namespace

void applyMonoView(Engine& e) { loadCameraTransform(e, e.cameraPos[0]); }

void applyRightEyeView(Engine& e) { applyEyeView(e, 1, -e.stereoLens, -e.stereoEye); }

void applyLeftEyeView(Engine& e) { applyEyeView(e, 0, e.stereoLens, e.stereoEye); }

void computeFrustum(const double p[16], const double m[16], float planes[6][4]) {
    double clip[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            // Both matrices are laid out column by column, as OpenGL returns them, so clip[4 * i +
            // j] is what input coordinate i adds to clip coordinate j.
            for (int k = 0; k < 4; ++k) s += m[4 * i + k] * p[4 * k + j];
            clip[4 * i + j] = s;
        }
    // Each plane is column 3 of clip plus or minus one of columns 0 to 2.
    static const struct {
        int column;
        double sign;
    } order[6] = {{0, -1}, {0, 1}, {1, 1}, {1, -1}, {2, -1}, {2, 1}};
    // With two identity matrices the first plane comes out as (-1, 0, 0, 1), which is 1 - x > 0,
    // the right side.
    for (int n = 0; n < 6; ++n)
        for (int r = 0; r < 4; ++r)
            planes[n][r] =
                static_cast<float>(clip[4 * r + 3] + order[n].sign * clip[4 * r + order[n].column]);
}

void captureView(Engine& e) {
    glGetFloatv(GL_MODELVIEW_MATRIX, e.viewMatrix);
    glGetIntegerv(GL_VIEWPORT, e.viewport);
    double projection[16], modelview[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    computeFrustum(projection, modelview, e.frustum);
    e.viewChanged = false;
}

bool pointInFrustum(const Engine& e, const float p[3]) {
    // A point exactly on a plane gives 0 and counts as outside.
    for (const float* f : e.frustum)
        if (f[0] * p[0] + f[1] * p[1] + f[2] * p[2] + f[3] <= 0) return false;
    return true;
}

namespace {
void placeOrbitCamera(Engine& e) {
    float* c = e.cameraPos;
    // The distance must be taken before c is overwritten below; a camera at the origin has radius
    // 0 and stays there.
    float r = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    e.orbitRadius = r;
    float el = e.orbitElevation * static_cast<float>(M_PI) / 180.0f;
    float az = e.orbitAzimuth * static_cast<float>(M_PI) / 180.0f;
    c[0] = std::cos(az) * std::cos(el) * r;
    c[1] = std::sin(el) * r;
    c[2] = -(std::sin(az) * std::cos(el) * r);
    // These angles put the origin straight ahead at distance r: azimuth 90 with elevation 0 gives
    // position (0, 0, -r) and no rotation, which is what setSpin(e, 0, 0) asks for.
    e.cameraRot[0] = -e.orbitElevation;
    e.cameraRot[1] = 90.0f - e.orbitAzimuth;
    e.cameraRot[2] = 0;
    markSceneChanged(e);
}
}  // namespace

void spinCamera(Engine& e, float dAzimuth, float dElevation) {
    e.orbitAzimuth += dAzimuth;
    e.orbitElevation += dElevation;
    placeOrbitCamera(e);
}

void setSpin(Engine& e, float azimuth, float elevation) {
    e.orbitAzimuth = azimuth + 90.0f;
    e.orbitElevation = elevation;
    placeOrbitCamera(e);
}
