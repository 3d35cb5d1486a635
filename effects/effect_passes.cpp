// Shared effect passes; see effect_passes.h.
//
// The copies of one blur direction go out as one batch of quads: copy i is
// the full-viewport quad moved by (i - k) steps, k = (copies - 1) / 2, so
// four copies sit at -1, 0, 1 and 2 steps.
#include "effects/effect_passes.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <initializer_list>

#include "core/engine.h"
#include "core/framebuffer.h"
#include "core/gl_entry.h"
#include "core/pass_state.h"
#include "core/quads.h"
#include "core/texture_combine.h"
#include "resources/texture_bank.h"
#include "view/camera.h"
#include "view/scene_view.h"

PassState effectPass(const Engine& e, bool wholeWindow) {
    PassState s = screenMatrices();
    if (e.multisample) s.multisample = Switch::off;
    if (wholeWindow && e.stereo) {
        s.viewport[2] = e.windowWidth;
        s.viewport[3] = e.windowHeight;
    }
    return s;
}

void clearToBlack(PassState& s) {
    s.clearColor[0] = s.clearColor[1] = s.clearColor[2] = s.clearColor[3] = 0.0f;
}

void clearRectangle(int width, int height) {
    PassState s;
    clearToBlack(s);
    s.groups = SAVE_SCISSOR;
    PassScope scope(s);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, width, height);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

namespace {

// Textured quads added to what is there, untested in depth, clockwise.
PassState additiveQuads() {
    PassState s;
    s.texture2D = Switch::on;
    s.depthTest = Switch::off;
    s.blend = Switch::on;
    s.blendFunc = {GL_SRC_ALPHA, GL_ONE};
    s.frontFace = GL_CW;
    return s;
}

}  // namespace

void addTextureOverFrame(const Engine& e, int32_t slot, int32_t secondSlot) {
    PassState s = additiveQuads();
    s.cullFace = Switch::on;
    const bool both = secondSlot != 0 && e.textureCombine;
    if (both) s.groups = SAVE_TEXTURE_UNITS;
    PassScope scope(s);
    glColor4f(1, 1, 1, 1);
    glBindTexture(GL_TEXTURE_2D, elementTexture(e, slot));
    if (!both) {
        drawScreenTexture(1, 1);
        if (secondSlot != 0) {
            glBindTexture(GL_TEXTURE_2D, elementTexture(e, secondSlot));
            drawScreenTexture(1, 1);
        }
        return;
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    selectTextureUnit(1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, elementTexture(e, secondSlot));
    combineRgb(GL_ADD, GL_PREVIOUS_ARB, GL_TEXTURE);
    replaceAlpha(GL_PREVIOUS_ARB);
    selectTextureUnit(0);
    const float unshifted[2][2] = {};
    drawScreenTextureUnits(2, unshifted);
}

namespace {

// Units a one-quad blur uses at most.
constexpr int blurUnitLimit = 8;

// Copies [first, first + n) of one direction as one quad over the viewport,
// copy first + u read through unit u with its coordinates moved against the
// copy's shift. Unit 0 gives alpha times its texel, each next unit adds
// alpha times its own (multiply-add) and clamps at 1 as blending does; where
// a moved coordinate leaves the texture the border adds black, as no quad
// covers the pixel there. The sum is added to the target.
void drawCopiesOnUnits(Engine& e, GLuint source, const BlurCopies& blur, float step, bool horizontal,
                       int32_t first, int n) {
    PassState state;
    state.blendFunc = {GL_ONE, GL_ONE};
    state.groups = SAVE_TEXTURE_UNITS;
    PassScope scope(state);
    const float alpha[4] = {blur.alpha, blur.alpha, blur.alpha, blur.alpha};
    const int32_t k = (blur.copies - 1) / 2;
    float shifts[blurUnitLimit][2] = {};
    for (int u = 0; u < n; ++u) {
        // A quad moved by `shift` device units shows the texel shift / 2 back.
        const float back = -static_cast<float>(first + u - k) * step / 2;
        shifts[u][horizontal ? 0 : 1] = back;
        selectTextureUnit(u);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, source);
        // Modulate: texel * constant; multiply-add: texel * constant + previous.
        if (u == 0)
            combineRgb(GL_MODULATE, GL_TEXTURE, GL_CONSTANT_ARB);
        else
            combineRgb(GL_MODULATE_ADD_ATI, GL_TEXTURE, GL_PREVIOUS_ARB, GL_CONSTANT_ARB);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, alpha);
        replaceAlpha(GL_CONSTANT_ARB);
    }
    selectTextureUnit(0);
    drawScreenTextureUnits(n, shifts);
    ++e.drawCalls;
}

// Draws the copies of one direction of the texture `source`, moved along x
// (horizontal) or y: several to a quad where the combiner can add them, else
// a quad each.
void drawCopies(Engine& e, GLuint source, const BlurCopies& blur, float step, bool horizontal) {
    const int units = e.textureUnits < blurUnitLimit ? e.textureUnits : blurUnitLimit;
    if (e.multiplyAddCombine && units >= 2 && blur.copies >= 2) {
        // Outside the texture the border, black, is read; within it the
        // border clamp samples as the targets' own clamp does.
        const float black[4] = {0, 0, 0, 0};
        glBindTexture(GL_TEXTURE_2D, source);
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, black);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER_ARB);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER_ARB);
        for (int32_t first = 0; first < blur.copies; first += units) {
            const int n = blur.copies - first < units ? blur.copies - first : units;
            drawCopiesOnUnits(e, source, blur, step, horizontal, first, n);
        }
        glBindTexture(GL_TEXTURE_2D, source);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
        return;
    }
    glBindTexture(GL_TEXTURE_2D, source);
    QuadBatch batch;
    int32_t triangles = 0;  // the blur's quads are not counted as scene triangles
    beginQuadBatch(batch, triangles, e.drawCalls);
    const float colour[4] = {1, 1, 1, blur.alpha};
    const int32_t k = (blur.copies - 1) / 2;
    for (int32_t i = 0; i < blur.copies; ++i) {
        const float shift = static_cast<float>(i - k) * step;
        const float dx = horizontal ? shift : 0.0f, dy = horizontal ? 0.0f : shift;
        addScreenQuad(batch, -1 + dx, -1 + dy, 1 + dx, 1 + dy, colour, QuadTexCoords{});
    }
    flushQuadBatch(batch);
}

}  // namespace

bool beginEffectDraw(Engine& e, GLuint texture, int32_t width, int32_t height, TextureDraw& d) {
    if (!beginTextureDraw(e, GL_TEXTURE_2D, texture, width, height, d)) return false;
    glViewport(0, 0, width, height);
    clearRectangle(width, height);
    return true;
}

void blurIntoTexture(Engine& e, int32_t slot, const BlurCopies& blur) {
    if (slot <= 0 || slot >= textureSlotCapacity || !e.textures[slot].used) return;
    const int w = e.textures[slot].width, h = e.textures[slot].height;
    const GLuint target = e.textures[slot].glId, across = scratchTexture(e, w, h);
    if (across == 0) return;
    PassScope scope(additiveQuads());
    const float step = static_cast<float>(blur.offset) / static_cast<float>(w);
    // Horizontally from the target into the scratch texture, vertically back.
    for (bool horizontal : {true, false}) {
        TextureDraw d;
        if (!beginEffectDraw(e, horizontal ? across : target, w, h, d)) return;
        drawCopies(e, horizontal ? target : across, blur, step, horizontal);
        endTextureDraw(e, d);
    }
}

bool renderSceneInto(Engine& e, GLuint texture, int32_t width, int32_t height, void (*draw)(Engine&)) {
    TextureDraw d;
    if (texture == 0 || !beginTextureDraw(e, GL_TEXTURE_2D, texture, width, height, d)) return false;
    const SavedView saved = saveView(e);
    const float aspect = saved.windowHeight > 0
                             ? static_cast<float>(saved.windowWidth) / static_cast<float>(saved.windowHeight)
                             : 1.0f;
    {
        PassState matrices;
        matrices.matrices = SAVE_PROJECTION | SAVE_MODELVIEW;
        PassScope savedMatrices(matrices);
        resizeView(e, width, height, aspect);
        PassState s;
        s.vertexArray = s.texCoordArray = s.normalArray = Switch::on;
        s.texture2D = Switch::on;
        s.blend = Switch::off;
        s.blendFunc = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
        s.frontFace = GL_CW;
        s.cullFace = Switch::on;
        s.lighting = Switch::off;
        PassScope scope(s);
        // The scene's clear and drawing stay inside the texture's rectangle.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, width, height);
        drawFrameView(e, draw);
        glDisable(GL_SCISSOR_TEST);
    }
    e.windowWidth = saved.windowWidth;
    e.windowHeight = saved.windowHeight;
    restoreView(e, saved);
    endTextureDraw(e, d);
    return true;
}
