// Scene pictures from another view; see scene_view.h.
#include "view/scene_view.h"

#include <GL/glu.h>

#include <cstring>

#include "core/engine.h"
#include "core/slots.h"
#include "models/object.h"
#include "models/object_drawing.h"
#include "view/camera.h"

// Renders the scene for the frame and for pictures from other views. To borrow the camera, a
// caller saves the view, changes camera and sizes, draws, and restores. The drawing functions
// clear the buffers, then load and capture a modelview matrix before its passes run, so the passes
// work with the frustum of the view being drawn.
SavedView saveView(const Engine& e) {
    SavedView s{};
    std::memcpy(s.cameraPos, e.cameraPos, sizeof s.cameraPos);
    std::memcpy(s.cameraRot, e.cameraRot, sizeof s.cameraRot);
    s.windowWidth = e.windowWidth;
    s.windowHeight = e.windowHeight;
    s.fov = e.fov;
    std::memcpy(s.viewport, e.viewport, sizeof s.viewport);
    // OpenGL's viewport is saved apart from the engine's because the two can differ: after a
    // stereo frame e.viewport still holds the left half.
    glGetIntegerv(GL_VIEWPORT, s.glViewport);
    std::memcpy(s.viewMatrix, e.viewMatrix, sizeof s.viewMatrix);
    std::memcpy(s.frustum, e.frustum, sizeof s.frustum);
    return s;
}

void restoreView(Engine& e, const SavedView& s) {
    std::memcpy(e.viewMatrix, s.viewMatrix, sizeof s.viewMatrix);
    std::memcpy(e.frustum, s.frustum, sizeof s.frustum);
    // The saved frustum must be back by now, or the objects would be tested against the borrowed
    // view.
    slotsOf(e.objects, e.objectCount).each([&](cObject& o) { updateVisibility(e, o); });
    std::memcpy(e.viewport, s.viewport, sizeof s.viewport);
    glViewport(s.glViewport[0], s.glViewport[1], s.glViewport[2], s.glViewport[3]);
    markSceneChanged(e);
}

void placeCamera(Engine& e, const float position[3], const float rotation[3]) {
    // The values are copied with their stored signs, without the flips of setCameraPosition, and
    // the scene is not marked changed.
    std::memcpy(e.cameraPos, position, sizeof e.cameraPos);
    std::memcpy(e.cameraRot, rotation, sizeof e.cameraRot);
}

namespace {

// The passes under the modelview matrix the caller loaded.
void drawCapturedView(Engine& e) {
    captureView(e);
    e.renderingView = true;
    drawScene(e);
    e.renderingView = false;
}

}  // namespace

void drawSceneView(Engine& e) {
    // This comes before the capture, which clears viewChanged again but leaves the objects' update
    // flags alone.
    markSceneChanged(e);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    applyMonoView(e);
    drawCapturedView(e);
}

void drawSceneLookingAt(Engine& e, const float eye[3], const float target[3]) {
    markSceneChanged(e);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glLoadIdentity();
    gluLookAt(eye[0], eye[1], eye[2], target[0], target[1], target[2], 0, 1, 0);
    drawCapturedView(e);
}

void drawScene(Engine& e) {
    if (e.drawScene) e.drawScene(e);
}

void drawFrameView(Engine& e, void (*draw)(Engine&)) {
    if (!draw) draw = drawScene;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (!e.stereo) {
        applyMonoView(e);
        captureView(e);
        draw(e);
        return;
    }
    applyRightEyeView(e);
    draw(e);
    applyLeftEyeView(e);
    draw(e);
    // The left eye drew last and left its half as the viewport.
    glViewport(0, 0, e.windowWidth, e.windowHeight);
}
