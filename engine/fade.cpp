// The full-screen fade; see fade.h.
#include "engine/fade.h"

#include <GL/gl.h>

#include "core/engine.h"
#include "core/pass_state.h"
#include "core/quads.h"

void advanceFade(Engine& e) {
    // After a step at clock 1000, fadeNextStep is 1010 and the next step waits for 1021; the sum
    // is 64-bit so that adding 10 cannot overflow.
    if (static_cast<int64_t>(e.clock) <= static_cast<int64_t>(e.fadeNextStep) + 10) return;
    e.fadeColor[3] += e.fadeStep;
    e.fadeNextStep = e.clock + 10;
    if (e.fadeColor[3] <= 0.0f || e.fadeColor[3] >= 1.0f) e.fadeActive = false;
}

void drawFade(Engine& e) {
    PassState state;
    state.blend = Switch::on;
    state.blendFunc = alphaBlend;
    state.frontFace = GL_CW;
    state.depthTest = Switch::off;
    state.texture2D = Switch::off;
    state.groups = SAVE_CURRENT;
    PassScope scope(state);
    glColor4fv(e.fadeColor);
    drawScreenQuad();
    // Advancing after drawing lets the starting alpha show for one frame.
    advanceFade(e);
}

void fadeCommand(Engine& e, float r, float g, float b, float a, float step) {
    if (e.fadeActive) {
        drawFade(e);
        return;
    }
    e.fadeActive = true;
    e.fadeColor[0] = r;
    e.fadeColor[1] = g;
    e.fadeColor[2] = b;
    e.fadeColor[3] = a;
    e.fadeStep = step;
    // Zero makes the first step due once the clock is past 10.
    e.fadeNextStep = 0;
}
