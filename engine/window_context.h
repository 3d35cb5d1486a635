// The program's one window and its OpenGL context, and the OpenGL state the
// rest of the engine assumes.
#pragma once

struct Engine;

// Opens the window at (windowX, windowY) with size windowWidth x windowHeight,
// creates the context, sets the default state, detects capabilities, sets the
// swap interval, applies fog and projection, empties the texture table and
// shows the window. False when the window or the context cannot be made
// (whatever was created stays in the Engine for shutdown to release).
// The window is multisampled with `samples` when `multisample` is set, after
// --samples where the command line gave it; without it, a software renderer
// gets a single-sampled window.
bool createWindowAndContext(Engine& e);

// Whether the GL_RENDERER text names one of Mesa's software rasterisers.
bool softwareRenderer(const char* renderer);

// The default OpenGL state every pass starts from.
void applyDefaultGlState();

// Releases the context and the window, if any.
void destroyWindowAndContext(Engine& e);
