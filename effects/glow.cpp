// cGlow; see glow.h.
#include "effects/glow.h"

#include <GL/gl.h>

#include <new>

#include "core/command_args.h"
#include "core/element_life.h"
#include "core/engine.h"
#include "core/keywords.h"
#include "core/pass_state.h"
#include "core/slots.h"
#include "effects/bloom.h"
#include "effects/effect_passes.h"
#include "effects/render_target.h"
#include "models/object.h"
#include "models/object_drawing.h"
#include "resources/texture_bank.h"
#include "script/command.h"

namespace {

// clang-format off
#define GLOW_KEYWORDS(X)                                                                  \
    X(K_ACTIVE, "active", 1, 1) X(K_COLOR, "color", 4, 4) X(K_SETTINGS, "settings", 3, 3) \
    X(K_NUMELEMS, "numelems", 1, 1) X(K_OFFSET, "offset", 1, 1)
// clang-format on
COMMAND_TABLE(GlowKeyword, glowKeywords, GLOW_KEYWORDS);

// One view of the glow picture: every object with its light maps only.
void drawLightMaps(Engine& e) {
    // Each object sets these for itself and leaves them changed.
    PassState state;
    state.shadeModel = GL_FLAT;
    state.colorMaterial = Switch::off;
    state.blend = Switch::off;
    state.texture2D = Switch::on;
    state.groups = SAVE_CURRENT;
    PassScope scope(state);
    slotsOf(e.objects, e.objectCount).each([&](cObject& o) { drawSingleTexture(e, o, TEXTURE_KIND_LIGHT); });
}

// Makes the texture at textureSize (lowered to a set maxTextureSize) when
// there is none, else rebuilds it when it is larger than the window. False
// (the glow switched off) when it cannot be had.
bool readyTexture(Engine& e, cGlow& g) {
    if (g.texture == 0) {
        int32_t side = g.textureSize;
        if (e.maxTextureSize > 0 && e.maxTextureSize < side) side = e.maxTextureSize;
        g.texture = createSquareTarget(e, side);
    } else {
        fitSquareTarget(e, g.texture);
    }
    if (g.texture == 0) g.active = false;
    return g.active;
}

bool activeGlow(const Engine& e) { return e.glow && e.glow->active; }

}  // namespace

int createGlow(Engine& e) {
    return createSingleElement(e.glow, [&](cGlow& g) { g.engine = &e; });
}

void deleteGlow(Engine& e) {
    deleteSingleElement(e.glow, [&](cGlow& g) { releaseTarget(e, g.texture); });
}

int runGlowCommand(Engine&, cGlow& g, const Command& c, int32_t& out) {
    out = 0;
    const CommandArgs p = elementArgs(c);
    switch (matchKeyword(c.name, glowKeywords)) {
        case K_ACTIVE:
            g.active = p.nonzero(0);
            break;
        case K_COLOR:
            for (int i = 0; i < 4; ++i) g.color[i] = p.f(i);
            break;
        case K_SETTINGS:
            applyBlurSettings(p, g.textureSize, g.numElems, g.offset);
            break;
        case K_NUMELEMS:
            g.numElems = effectCopyCount(p.f(0));
            break;
        case K_OFFSET:
            g.offset = p.i(0);
            break;
        default:
            return 1;
    }
    return 0;
}

void glowPrePass(Engine& e) {
    if (!activeGlow(e)) return;
    cGlow& g = *e.glow;
    if (!readyTexture(e, g)) return;
    PassState state = effectPass(e, false);
    state.groups = SAVE_VIEWPORT;
    // What the light maps show glows, and nothing else.
    clearToBlack(state);
    PassScope scope(state);
    const TextureSlot& t = e.textures[g.texture];
    if (renderSceneInto(e, t.glId, t.width, t.height, drawLightMaps))
        blurIntoTexture(e, g.texture, {g.numElems, g.offset, g.color[3]});
}

int32_t glowPicture(const Engine& e) { return activeGlow(e) ? e.glow->texture : 0; }

void glowEndPass(Engine& e) {
    const int32_t picture = glowPicture(e);
    if (picture == 0) return;
    e.trianglesDrawn += 2;
    // A bloom that adds its own picture this frame adds this one in the
    // same quad: one pass over the whole frame instead of two.
    if (bloomAddsGlow(e)) return;
    PassScope scope(effectPass(e, true));
    addTextureOverFrame(e, picture);
}

KeywordList glowCommandKeywords() { return keywordList(glowKeywords, glowKeywordsValues); }
