// Pictures of the scene from a view other than the frame's: the camera,
// window size and projection are swapped for the render and put back after.
// Texture views, the bloom pre-pass and the light-map baker render through
// these, with the frame's own scene passes.
#pragma once

#include <GL/gl.h>

#include <cstdint>

struct Engine;

// What a render changes of the engine, saved before it and put back after.
struct SavedView {
    float cameraPos[3], cameraRot[3];
    int16_t windowWidth, windowHeight;
    float fov;
    int32_t viewport[4];
    GLint glViewport[4];
    float viewMatrix[16];
    float frustum[6][4];
};

SavedView saveView(const Engine& e);
// Puts the view matrix, frustum and viewport back, tests every object's
// visibility again and marks the scene changed; the caller puts back the
// camera (placeCamera), the window size and the projection it changed.
void restoreView(Engine& e, const SavedView& s);
void placeCamera(Engine& e, const float position[3], const float rotation[3]);

// The scene and transparent passes the loop handed down (Engine::drawScene)
// under the current modelview; nothing when none was handed down.
void drawScene(Engine& e);

// One picture of the scene under the engine's camera, into the back buffer:
// buffers cleared, the mono view captured for its own frustum, the scene and
// transparent passes drawn with renderingView set.
void drawSceneView(Engine& e);

// The scene as the frame's camera sees it, at the current window size:
// buffers cleared, then the mono view, or in stereo mode the right eye in
// the right half and the left eye in the left half, the viewport being the
// whole window afterwards. `draw` draws one view (null: the scene and
// transparent passes). The view is captured for each eye; renderingView is
// left as it is.
void drawFrameView(Engine& e, void (*draw)(Engine&) = nullptr);
// The same picture from `eye` looking at `target` with the y axis up
// (gluLookAt on an identity modelview), whatever the engine's camera holds.
void drawSceneLookingAt(Engine& e, const float eye[3], const float target[3]);
