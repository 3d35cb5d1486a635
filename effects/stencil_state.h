// The GL state of the stencil effects (shadow volumes and CSG): one pair
// that saves everything they change and gives it back, and the counting
// operations of the stencil.
#pragma once
#include <GL/gl.h>

struct Engine;

// Pushes the texture, colour-buffer, enable, stencil, depth and polygon
// attribute groups. Every enterStencilState is matched by one
// leaveStencilState, which pops them.
void enterStencilState();
void leaveStencilState();

// The stencil operations that count a face up and down: the wrapping ones
// when the driver has them (engine switch `stencilWrap`), else the
// saturating GL_INCR and GL_DECR, which lose counts past 255.
GLenum stencilIncrement(const Engine& e);
GLenum stencilDecrement(const Engine& e);
