// cBlur; see blur.h.
//
// The capture copies the window into the lower-left part of a texture
// fitted to it; the draw-back maps that part, (0, 0)..(s, t), onto a quad of
// half extents `scale` about the centre. Depth testing is off for the quad,
// so the scene drawn afterwards is not hidden by it.
#include "effects/blur.h"

#include <GL/gl.h>

#include <new>

#include "core/command_args.h"
#include "core/element_life.h"
#include "core/engine.h"
#include "core/keywords.h"
#include "core/pass_state.h"
#include "effects/effect_passes.h"
#include "effects/render_target.h"
#include "resources/texture_bank.h"
#include "script/command.h"

namespace {

// clang-format off
#define BLUR_KEYWORDS(X)                                                                  \
    X(K_ACTIVE, "active", 1, 1) X(K_COLOR, "color", 4, 4) X(K_DURATION, "duration", 1, 1) \
    X(K_SCALE, "scale", 2, 2)
// clang-format on
COMMAND_TABLE(BlurKeyword, blurKeywords, BLUR_KEYWORDS);

bool activeBlur(const Engine& e) { return e.blur && e.blur->active; }

// The quad of the draw-back: corners (-sx, sy), (sx, sy), (sx, -sy),
// (-sx, -sy) showing the texture part (0, 0)..(s, t).
void drawBackQuad(const float scale[2], float s, float t) {
    const float sx = scale[0], sy = scale[1];
    glBegin(GL_QUADS);
    glTexCoord2f(0, t);
    glVertex2f(-sx, sy);
    glTexCoord2f(s, t);
    glVertex2f(sx, sy);
    glTexCoord2f(s, 0);
    glVertex2f(sx, -sy);
    glTexCoord2f(0, 0);
    glVertex2f(-sx, -sy);
    glEnd();
}

}  // namespace

int createBlur(Engine& e) {
    return createSingleElement(e.blur, [&](cBlur& b) { b.engine = &e; });
}

void deleteBlur(Engine& e) {
    deleteSingleElement(e.blur, [&](cBlur& b) { releaseTarget(e, b.texture); });
}

int runBlurCommand(Engine&, cBlur& b, const Command& c, int32_t& out) {
    out = 0;
    const CommandArgs p = elementArgs(c);
    switch (matchKeyword(c.name, blurKeywords)) {
        case K_ACTIVE:
            b.active = p.nonzero(0);
            break;
        case K_COLOR:
            for (int i = 0; i < 4; ++i) b.color[i] = p.f(i);
            break;
        case K_DURATION:
            b.duration = p.i(0);
            break;
        case K_SCALE:
            b.scale[0] = p.f(0);
            b.scale[1] = p.f(1);
            break;
        default:
            return 1;
    }
    return 0;
}

void blurEndPass(Engine& e) {
    if (!activeBlur(e)) return;
    cBlur& b = *e.blur;
    if (++b.frameCounter < b.duration) return;
    if (!targetHoldsWindow(e, b.texture)) {
        // The texture grows with the window and never shrinks.
        releaseTarget(e, b.texture);
        b.texture = createWindowTarget(e, GL_CLAMP_TO_EDGE);
        if (b.texture == 0) {
            b.active = false;
            return;
        }
    }
    {
        PassScope scope(effectPass(e, true));
        glBindTexture(GL_TEXTURE_2D, e.textures[b.texture].glId);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, e.windowWidth, e.windowHeight);
    }
    b.frameCounter = 0;
}

void blurPrePass(Engine& e) {
    if (!activeBlur(e) || e.blur->texture == 0) return;
    const cBlur& b = *e.blur;
    const TextureSlot& t = e.textures[b.texture];
    if (!t.used || t.width <= 0 || t.height <= 0) return;
    PassState s = effectPass(e, true);
    s.texture2D = Switch::on;
    s.depthTest = Switch::off;
    s.blend = Switch::off;
    s.frontFace = GL_CW;
    // Off rather than culling clockwise faces: one negative scale mirrors
    // the quad, which turns its corners counter-clockwise.
    s.cullFace = Switch::off;
    s.groups = SAVE_CURRENT;
    PassScope scope(s);
    glBindTexture(GL_TEXTURE_2D, t.glId);
    glColor4fv(b.color);
    drawBackQuad(b.scale, static_cast<float>(e.windowWidth) / t.width,
                 static_cast<float>(e.windowHeight) / t.height);
}

KeywordList blurCommandKeywords() { return keywordList(blurKeywords, blurKeywordsValues); }
