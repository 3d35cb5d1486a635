// Debug overlays, drawn over the finished scene in world space with the
// camera's modelview and projection (in stereo mode into the last eye's
// half): 1 the bounding boxes of objects and their surfaces with surface
// numbers, 2 vertex numbers, 3 face numbers, 4 the key paths of the
// key-frame animators, 5 the per-pass profile (frame_profile.h). Other
// values of `debugView` draw nothing.
#pragma once

struct Engine;

// Draws the overlay `debugView` selects with depth test, culling, depth
// writes and lighting off and blending on (the paths of view 4 are depth
// tested); the GL state is as it was afterwards.
void drawDebugOverlays(Engine& e);
// The frame end's overlay pass: drawDebugOverlays when `debugView` is not 0.
void debugOverlayPass(Engine& e);
// The twelve edges of the box with corners c[0] .. c[7] (as an object's
// boxes hold them), as five line strips in the current colour, with
// culling, depth test and 2D texturing off; the state is as it was
// afterwards.
void drawWireBox(const float c[8][3]);
