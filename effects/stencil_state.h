// The GL state of the stencil effects (shadow volumes and CSG): the state
// that saves everything they change and gives it back, and the counting
// operations of the stencil.
#pragma once
#include <GL/gl.h>

#include "core/pass_state.h"

struct Engine;

// For a PassScope: saves the texture-unit, colour-buffer, enable, stencil,
// depth, polygon and scissor attribute groups; sets nothing.
PassState stencilState();

// The stencil operations that count a face up and down: the wrapping ones
// when the driver has them (engine switch `stencilWrap`), else the
// saturating GL_INCR and GL_DECR, which lose counts past 255.
GLenum stencilIncrement(const Engine& e);
GLenum stencilDecrement(const Engine& e);

// A window rectangle: x, y, width, height (empty when either is 0 or less).
struct ScreenRect {
    GLint r[4];
};

// The rectangle of the current viewport that the points (in the current
// modelview's space) cover on screen under the current projection, held to
// the viewport; the whole viewport when a point lies at or behind the eye,
// where the projection does not bound them; empty when they lie off it.
ScreenRect cornersOnScreen(const float (*corners)[3], int count);
// The smallest rectangle holding both; an empty one adds nothing.
ScreenRect unite(const ScreenRect& a, const ScreenRect& b);
bool emptyRect(const ScreenRect& r);
// Enables the scissor test with the box `r`.
void scissorTo(const ScreenRect& r);
