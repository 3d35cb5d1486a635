// The GL state of the stencil effects (shadow volumes and CSG): the state
// that saves everything they change and gives it back, and the counting
// operations of the stencil.
#pragma once
#include <GL/gl.h>

#include "core/pass_state.h"

struct Engine;

// For a PassScope: saves the texture-unit, colour-buffer, enable, stencil,
// depth and polygon attribute groups; sets nothing.
PassState stencilState();

// The stencil operations that count a face up and down: the wrapping ones
// when the driver has them (engine switch `stencilWrap`), else the
// saturating GL_INCR and GL_DECR, which lose counts past 255.
GLenum stencilIncrement(const Engine& e);
GLenum stencilDecrement(const Engine& e);
