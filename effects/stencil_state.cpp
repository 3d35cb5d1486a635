// Stencil effect state; see stencil_state.h.
#include "effects/stencil_state.h"

#include <GL/glext.h>

#include "core/engine.h"

PassState stencilState() {
    PassState s;
    s.groups =
        SAVE_TEXTURE_UNITS | SAVE_COLOR_BUFFER | SAVE_ENABLES | SAVE_STENCIL | SAVE_DEPTH | SAVE_POLYGON;
    return s;
}

GLenum stencilIncrement(const Engine& e) { return e.stencilWrap ? GL_INCR_WRAP_EXT : GL_INCR; }

GLenum stencilDecrement(const Engine& e) { return e.stencilWrap ? GL_DECR_WRAP_EXT : GL_DECR; }
