// Picking the object under the centre of the view, and keeping the camera
// out of objects.
#pragma once

struct Engine;

// Reads the depth at the centre of the finished frame into pickDepth. Called
// at frame end before the swap, since the back buffer is undefined after it.
void capturePickDepth(Engine& e);

// Index of the first active, visible object whose world box (grown by 1)
// holds the point under the centre of the view, or -1. The point is the
// centre depth of the last finished frame unprojected through the camera
// view of that frame.
int pickObject(Engine& e);

// Undoes each axis of the move from `before` to cameraPos that alone would
// put the eye inside the first visible surface box it enters.
void resolveCameraCollision(Engine& e, const float before[3]);
