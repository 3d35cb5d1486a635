// The head-up display; see hud.h.
#include "engine/hud.h"

#include <GL/gl.h>

#include <cstdio>

#include "core/pass_state.h"
#include "engine/engine.h"
#include "resources/font.h"

namespace {

constexpr float hudScale = 0.6f;
constexpr float hudLeft = 10.0f;
constexpr float hudFirstLine = 10.0f;
constexpr float hudStereoLine = 45.0f;

}  // namespace

void drawHud(Engine& e) {
    PassState state;
    state.depthTest = Switch::off;
    state.cullFace = Switch::off;
    state.texture2D = Switch::on;
    state.blend = Switch::on;
    state.depthMask = Switch::off;
    // Additive: the text's colour, scaled by its alpha, is added to the picture, so it can only
    // brighten what is behind it.
    state.blendFunc = {GL_SRC_ALPHA, GL_ONE};
    PassScope scope(state);
    // The caller's matrix mode is kept and set back last, since the pushes and pops below change
    // it.
    GLint mode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Bottom and top are given swapped, so y = 0 is the upper edge and one unit is one pixel.
    glOrtho(0, e.windowWidth, e.windowHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);

    char line[64];
    std::snprintf(line, sizeof line, "%d @%d", e.trianglesDrawn, e.fps);
    drawText(e, hudLeft, hudFirstLine, 0, hudScale, hudScale, line, 1, 1, 1, 1);
    if (e.stereo) {
        std::snprintf(line, sizeof line, "Eye %.2f Len %.2f", e.stereoEye, e.stereoLens);
        drawText(e, hudLeft, hudStereoLine, 0, hudScale, hudScale, line, 1, 1, 1, 1);
    }

    // Each matrix mode has its own stack, so each pop needs the mode its push was made in.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(static_cast<GLenum>(mode));
}

void hudPass(Engine& e) {
    if (e.hud) drawHud(e);
}
