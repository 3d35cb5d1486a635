// cBloom; see bloom.h.
//
// The bright pass subtracts the threshold colour in a texture-combine stage
// and doubles the rest (GL_RGB_SCALE_ARB 2), so the framebuffer holds
// 2 * max(0, source - color) per channel; the shared blur then spreads it.
// The blur's clears are black: only what passes the threshold blooms, and a
// background below it adds nothing.
#include "effects/bloom.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <new>

#include "core/command_args.h"
#include "core/element_life.h"
#include "core/engine.h"
#include "core/framebuffer.h"
#include "core/gl_entry.h"
#include "core/keywords.h"
#include "core/pass_state.h"
#include "core/quads.h"
#include "core/texture_combine.h"
#include "effects/effect_passes.h"
#include "effects/glow.h"
#include "effects/render_target.h"
#include "resources/texture_bank.h"
#include "script/command.h"

namespace {

// clang-format off
#define BLOOM_KEYWORDS(X)                                                                       \
    X(K_ACTIVE, "active", 1, 1) X(K_COLOR, "color", 4, 4) X(K_FULLSCREEN, "fullscreen", 1, 1)   \
    X(K_SETTINGS, "settings", 3, 3) X(K_NUMELEMS, "numelems", 1, 1) X(K_OFFSET, "offset", 1, 1)
// clang-format on
COMMAND_TABLE(BloomKeyword, bloomKeywords, BLOOM_KEYWORDS);

BlurCopies copiesOf(const cBloom& b) { return {b.numElems, b.offset, b.copyAlpha}; }

// Draws the part (0, 0)..(s, t) of the texture `glId` over the viewport as
// 2 * max(0, texel - color). With a glow texture (for a shrunk frame,
// s = t = 1) the glow's texel is added to the frame's first, on unit 1, as
// the glow's quad would have added it to the frame: min(1, frame + glow);
// the threshold is then taken on unit 2.
void brightPass(const cBloom& b, GLuint glId, float s, float t, GLuint glow = 0) {
    PassState state;
    state.texture2D = Switch::on;
    state.blend = Switch::off;
    state.depthTest = Switch::off;
    state.frontFace = GL_CW;
    state.groups = SAVE_CURRENT | SAVE_TEXTURE_UNITS;
    PassScope scope(state);
    glColor4f(1, 1, 1, 1);
    glBindTexture(GL_TEXTURE_2D, glId);
    // Unit 2 only combines; it samples the glow again because a unit
    // without a texture is skipped.
    auto glowUnit = [glow](int unit) {
        selectTextureUnit(unit);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, glow);
    };
    if (glow != 0) {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glowUnit(1);
        combineRgb(GL_ADD, GL_PREVIOUS_ARB, GL_TEXTURE);
        glowUnit(2);
    }
    combineRgb(GL_SUBTRACT_ARB, glow != 0 ? GL_PREVIOUS_ARB : GL_TEXTURE, GL_CONSTANT_ARB);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, b.color);
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE_ARB, 2.0f);
    selectTextureUnit(0);
    if (glow == 0) {
        drawScreenTexture(s, t);
        return;
    }
    const float unshifted[2][2] = {};
    drawScreenTextureUnits(2, unshifted);
}

// Makes the blur texture at textureSize when there is none, else rebuilds
// it when it is larger than the window. False (the bloom switched off) when
// it cannot be had.
bool readyBlurTexture(Engine& e, cBloom& b) {
    if (b.blurTexture == 0)
        b.blurTexture = createSquareTarget(e, b.textureSize);
    else
        fitSquareTarget(e, b.blurTexture);
    if (b.blurTexture == 0) b.active = false;
    return b.active;
}

// Whether the screen texture is a shrunk frame: as large as the blur texture.
bool shrinkTargetsReady(const Engine& e, const cBloom& b) {
    if (elementTexture(e, b.screenTexture) == 0 || elementTexture(e, b.blurTexture) == 0) return false;
    const TextureSlot &screen = e.textures[b.screenTexture], &blur = e.textures[b.blurTexture];
    return screen.width == blur.width && screen.height == blur.height;
}

// The full-screen textures: the blur texture no larger than the window, and
// the window copy holding at least the window or, where the window can be
// shrunk, the screen texture at the blur texture's size. False (switched
// off) when they cannot be fitted or made.
bool readyFullScreenTextures(Engine& e, cBloom& b) {
    const bool shrink = canShrinkWindow(e);
    if (shrink ? shrinkTargetsReady(e, b)
               : targetHoldsWindow(e, b.screenTexture) && targetInsideWindow(e, b.blurTexture))
        return true;
    releaseTarget(e, b.screenTexture);
    if (!readyBlurTexture(e, b)) return false;
    b.screenTexture =
        shrink ? createSquareTarget(e, e.textures[b.blurTexture].width) : createWindowTarget(e, GL_CLAMP);
    if (b.screenTexture == 0) b.active = false;
    return b.active;
}

bool activeBloom(const Engine& e) { return e.bloom && e.bloom->active; }

}  // namespace

int createBloom(Engine& e) {
    return createSingleElement(e.bloom, [&](cBloom& b) { b.engine = &e; });
}

void deleteBloom(Engine& e) {
    deleteSingleElement(e.bloom, [&](cBloom& b) {
        releaseTarget(e, b.blurTexture);
        releaseTarget(e, b.screenTexture);
    });
}

int runBloomCommand(Engine& e, cBloom& b, const Command& c, int32_t& out) {
    out = 0;
    const CommandArgs p = elementArgs(c);
    switch (matchKeyword(c.name, bloomKeywords)) {
        case K_ACTIVE:
            b.active = p.nonzero(0) && e.textureCombine;
            break;
        case K_COLOR:
            for (int i = 0; i < 4; ++i) b.color[i] = p.f(i);
            break;
        case K_FULLSCREEN:
            b.fullscreen = p.nonzero(0);
            break;
        case K_SETTINGS:
            applyBlurSettings(p, b.textureSize, b.numElems, b.offset);
            break;
        case K_NUMELEMS:
            b.numElems = effectCopyCount(p.f(0));
            break;
        case K_OFFSET:
            b.offset = p.i(0);
            break;
        default:
            return 1;
    }
    return 0;
}

void bloomPrePass(Engine& e) {
    if (!activeBloom(e) || e.bloom->fullscreen) return;
    cBloom& b = *e.bloom;
    if (!readyBlurTexture(e, b)) return;
    PassState state = effectPass(e, false);
    state.groups = SAVE_VIEWPORT;
    PassScope scope(state);
    // The scene into a scratch texture, its bright parts into the blur
    // texture, which is then blurred in place.
    const TextureSlot& t = e.textures[b.blurTexture];
    const GLuint scene = scratchTexture(e, t.width, t.height);
    TextureDraw d;
    if (renderSceneInto(e, scene, t.width, t.height, nullptr) &&
        beginEffectDraw(e, t.glId, t.width, t.height, d)) {
        brightPass(b, scene, 1, 1);
        endTextureDraw(e, d);
        blurIntoTexture(e, b.blurTexture, copiesOf(b));
    }
}

bool bloomAddsGlow(const Engine& e) {
    if (!activeBloom(e)) return false;
    const cBloom& b = *e.bloom;
    if (!b.fullscreen) return b.blurTexture != 0;
    return canShrinkWindow(e) && shrinkTargetsReady(e, b);
}

void bloomEndPass(Engine& e) {
    if (!activeBloom(e)) return;
    cBloom& b = *e.bloom;
    b.capture = cBloom::CAPTURE_NONE;
    // The glow's picture, when its end pass (just before) left it to this one.
    const int32_t glow = bloomAddsGlow(e) ? glowPicture(e) : 0;
    if (!b.fullscreen) {
        // Without a pre-pass yet there is nothing to add: texture 0 would
        // add plain white.
        if (b.blurTexture == 0) return;
        PassScope scope(effectPass(e, true));
        addTextureOverFrame(e, b.blurTexture, glow);
        return;
    }
    // Where the glow was left to this pass, the textures are ready already.
    if (!readyFullScreenTextures(e, b)) return;
    PassScope scope(effectPass(e, true));
    const TextureSlot& screen = e.textures[b.screenTexture];
    // A window copy can be as large as the blur texture (a square window),
    // so the shrink is asked for by what the window allows.
    if (canShrinkWindow(e)) {
        // The frame as it is now, without the glow that the quad below adds.
        if (shrinkWindowInto(e, screen.glId, screen.width, screen.height))
            b.capture = glow != 0 ? cBloom::CAPTURE_SHRUNK_WITHOUT_GLOW : cBloom::CAPTURE_SHRUNK;
    } else {
        glBindTexture(GL_TEXTURE_2D, screen.glId);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, e.windowWidth, e.windowHeight);
        b.capture = cBloom::CAPTURE_WHOLE;
    }
    glViewport(0, 0, e.windowWidth, e.windowHeight);
    addTextureOverFrame(e, b.blurTexture, glow);
}

void bloomPostSwap(Engine& e) {
    if (!activeBloom(e) || !e.bloom->fullscreen) return;
    cBloom& b = *e.bloom;
    const cBloom::Capture capture = b.capture;
    b.capture = cBloom::CAPTURE_NONE;
    if (capture == cBloom::CAPTURE_NONE) return;
    if (capture == cBloom::CAPTURE_WHOLE
            ? !targetHoldsWindow(e, b.screenTexture) || !targetInsideWindow(e, b.blurTexture)
            : !shrinkTargetsReady(e, b))
        return;
    PassState state = effectPass(e, false);
    state.groups = SAVE_VIEWPORT;
    PassScope scope(state);
    const TextureSlot& screen = e.textures[b.screenTexture];
    const TextureSlot& t = e.textures[b.blurTexture];
    // The frame the bloom brightens held the glow: it is added in the
    // bright pass where a third unit can take the threshold, else drawn
    // over the shrunk frame first.
    const int32_t glowSlot = capture == cBloom::CAPTURE_SHRUNK_WITHOUT_GLOW ? glowPicture(e) : 0;
    const GLuint glow = elementTexture(e, glowSlot);
    const bool glowInBrightPass = glow != 0 && e.textureUnits >= 3;
    TextureDraw d;
    if (glow != 0 && !glowInBrightPass &&
        beginTextureDraw(e, GL_TEXTURE_2D, screen.glId, screen.width, screen.height, d)) {
        glViewport(0, 0, screen.width, screen.height);
        addTextureOverFrame(e, glowSlot);
        endTextureDraw(e, d);
    }
    if (beginEffectDraw(e, t.glId, t.width, t.height, d)) {
        const bool whole = capture == cBloom::CAPTURE_WHOLE;
        brightPass(b, screen.glId, whole ? static_cast<float>(e.windowWidth) / screen.width : 1.0f,
                   whole ? static_cast<float>(e.windowHeight) / screen.height : 1.0f,
                   glowInBrightPass ? glow : 0);
        endTextureDraw(e, d);
        blurIntoTexture(e, b.blurTexture, copiesOf(b));
    }
}

KeywordList bloomCommandKeywords() { return keywordList(bloomKeywords, bloomKeywordsValues); }
