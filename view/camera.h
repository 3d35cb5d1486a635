// The view: camera transform (mono and the two stereo eyes), projection,
// viewport, orbit camera, frustum planes and the scene-changed notification.
#pragma once

struct Engine;

// viewChanged := true and every object's update flag := true.
void markSceneChanged(Engine& e);
// Script-space camera placement: position (x, y, z) is stored as (-x, -y, z),
// rotation (rx, ry, rz) as (-rx, ry, rz).
void setCameraPosition(Engine& e, float x, float y, float z);
void setCameraRotation(Engine& e, float rx, float ry, float rz);

// fov 0 means 60 degrees; near is raised to 1. Loads the projection matrix.
void applyProjection(Engine& e, float nearClip, float farClip, float fov);
// New viewport and projection. width and height -1 take the window's client
// area; aspect 0 takes width / height. Nothing without a context.
void resizeView(Engine& e, int width, int height, double aspect);

void applyMonoView(Engine& e);
void applyRightEyeView(Engine& e);
void applyLeftEyeView(Engine& e);

// Reads the modelview matrix and viewport back and recomputes the frustum.
void captureView(Engine& e);
// Six planes (right, left, bottom, top, far, near) of clip = modelview *
// projection; not normalised; inside means a*x + b*y + c*z + d > 0.
void computeFrustum(const double projection[16], const double modelview[16], float planes[6][4]);
bool pointInFrustum(const Engine& e, const float point[3]);

// Orbit camera around the origin at the camera's current distance.
void spinCamera(Engine& e, float dAzimuth, float dElevation);
void setSpin(Engine& e, float azimuth, float elevation);
