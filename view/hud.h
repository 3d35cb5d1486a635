// The head-up display: the frame's triangle count and the frame rate, and
// the stereo settings while stereo is on, in white at the top left.
#pragma once
#include <GL/gl.h>

#include <cstddef>

#include "core/pass_state.h"

struct Engine;

// What the HUD draws in, for a PassScope: depth test, culling and depth
// writes off, blending (additive, as text draws) and 2D texturing on, the
// projection and modelview matrices saved and loaded with identity, the
// modelview selected. When the scope ends, the state, both matrices and the
// matrix mode are as they were.
PassState hudState();
// Inside a scope of hudState(): an orthographic projection of window pixels
// with y downward from the top left.
void loadHudProjection(const Engine& e);

// Draws the HUD lines in the HUD's state.
void drawHud(Engine& e);
// The HUD's first line: the triangle count and the frame rate, then their labels.
void formatHudLine(const Engine& e, char* out, size_t capacity);
// One warning line on standard output when the font is missing, so that
// `what` (the HUD, the debug overlays ...) would show no text.
void warnWithoutFont(const Engine& e, const char* what);
// One line of white text at the HUD's first line, in the HUD's state, for
// messages drawn outside a frame (the light-map baker's progress).
void drawStatusLine(Engine& e, const char* text);
// The frame end's HUD pass: drawHud when `hud` is set.
void hudPass(Engine& e);
