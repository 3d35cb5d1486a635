// Stencil effect state; see stencil_state.h.
#include "effects/stencil_state.h"

#include <GL/glext.h>

#include "core/engine.h"

// Supplies the stencil shadow passes with saved state, counting operations and screen rectangles
// that limit drawing. A volume's box corners are projected to a viewport rectangle, which sets the
// scissor and is merged into the area darkened later. Rectangles hold x, y, width, height in
// window pixels.
PassState stencilState() {
    PassState s;
    s.groups = SAVE_TEXTURE_UNITS | SAVE_COLOR_BUFFER | SAVE_ENABLES | SAVE_STENCIL | SAVE_DEPTH |
               SAVE_POLYGON | SAVE_SCISSOR;
    return s;
}

GLenum stencilIncrement(const Engine& e) { return e.stencilWrap ? GL_INCR_WRAP_EXT : GL_INCR; }

// Wrapping lets 0 go down and come back up to 0, so face order is free; GL_DECR stops at 0, so
// increments must be drawn first.
GLenum stencilDecrement(const Engine& e) { return e.stencilWrap ? GL_DECR_WRAP_EXT : GL_DECR; }

bool emptyRect(const ScreenRect& r) { return r.r[2] <= 0 || r.r[3] <= 0; }

// Reads the current matrices, so the object's transform must already be pushed.
ScreenRect cornersOnScreen(const float (*corners)[3], int count) {
    ScreenRect view;
    glGetIntegerv(GL_VIEWPORT, view.r);
    float mv[16], pr[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    glGetFloatv(GL_PROJECTION_MATRIX, pr);
    float lo[2] = {1, 1}, hi[2] = {-1, -1};
    for (int c = 0; c < count; ++c) {
        const float* p = corners[c];
        float eye[4], clip[4];
        for (int i = 0; i < 4; ++i) eye[i] = mv[i] * p[0] + mv[4 + i] * p[1] + mv[8 + i] * p[2] + mv[12 + i];
        for (int i = 0; i < 4; ++i)
            clip[i] = pr[i] * eye[0] + pr[4 + i] * eye[1] + pr[8 + i] * eye[2] + pr[12 + i] * eye[3];
        // At or behind the eye the divide is meaningless, so the whole viewport is used; the
        // negated test also catches NaN.
        if (!(clip[3] > 1e-4f)) return view;
        for (int i = 0; i < 2; ++i) {
            const float n = clip[i] / clip[3];
            lo[i] = n < lo[i] ? n : lo[i];
            hi[i] = n > hi[i] ? n : hi[i];
        }
    }
    ScreenRect r;
    for (int i = 0; i < 2; ++i) {
        const float l = lo[i] < -1 ? -1 : lo[i], h = hi[i] > 1 ? 1 : hi[i];
        if (h < l) return {{view.r[0], view.r[1], 0, 0}};
        const float size = static_cast<float>(view.r[2 + i]);
        // Whole pixels around the span, one more at the far side for rounding.
        const GLint from = static_cast<GLint>((l + 1) * 0.5f * size);
        // For size 800, a span of -0.5 to 0.25 gives 200 to 501, width 301.
        const GLint to = static_cast<GLint>((h + 1) * 0.5f * size) + 1;
        r.r[i] = view.r[i] + from;
        r.r[2 + i] = (to < view.r[2 + i] ? to : view.r[2 + i]) - from;
    }
    return r;
}

ScreenRect unite(const ScreenRect& a, const ScreenRect& b) {
    // An empty rectangle's origin must not stretch the union; drawShadows starts from all zeros.
    if (emptyRect(a)) return b;
    if (emptyRect(b)) return a;
    ScreenRect u;
    for (int i = 0; i < 2; ++i) {
        const GLint from = a.r[i] < b.r[i] ? a.r[i] : b.r[i];
        const GLint endA = a.r[i] + a.r[2 + i], endB = b.r[i] + b.r[2 + i];
        u.r[i] = from;
        u.r[2 + i] = (endA > endB ? endA : endB) - from;
    }
    return u;
}

void scissorTo(const ScreenRect& r) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(r.r[0], r.r[1], r.r[2], r.r[3]);
}
