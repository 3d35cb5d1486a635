// Stencil effect state; see stencil_state.h.
#include "effects/stencil_state.h"

#include <GL/glext.h>

#include "core/engine.h"

namespace {
constexpr GLbitfield stencilAttributes = GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT |
                                         GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_POLYGON_BIT;
}  // namespace

void enterStencilState() { glPushAttrib(stencilAttributes); }

void leaveStencilState() { glPopAttrib(); }

GLenum stencilIncrement(const Engine& e) { return e.stencilWrap ? GL_INCR_WRAP_EXT : GL_INCR; }

GLenum stencilDecrement(const Engine& e) { return e.stencilWrap ? GL_DECR_WRAP_EXT : GL_DECR; }
