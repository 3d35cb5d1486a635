// Scene fog: linear, in the background colour, on exactly when the range
// (fogStart, fogEnd) is not empty.
#pragma once

struct Engine;

// Re-applies the projection, then switches fog by the range and sets the
// clear colour (alpha 0) and clear stencil.
void applyFog(Engine& e);
