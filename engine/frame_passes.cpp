// The table of frame passes; see frame_passes.h.
#include "engine/frame_passes.h"

#include <GL/gl.h>

#include <cstdio>

#include "core/debug_message.h"
#include "core/engine.h"
#include "core/pass_state.h"
#include "core/slots.h"
#include "effects/bloom.h"
#include "effects/blur.h"
#include "effects/csg.h"
#include "effects/glow.h"
#include "effects/shadow.h"
#include "elements/deform.h"
#include "elements/flare.h"
#include "elements/fluid.h"
#include "elements/framer.h"
#include "elements/light.h"
#include "elements/particle.h"
#include "elements/skybox.h"
#include "elements/texgfx.h"
#include "elements/water.h"
#include "engine/debug_overlays.h"
#include "engine/fade.h"
#include "engine/frame_profile.h"
#include "engine/screenshot.h"
#include "engine/script_watch.h"
#include "models/object.h"
#include "models/object_drawing.h"
#include "models/picking.h"
#include "view/hud.h"

namespace {

void clearFrame(Engine&) {
    glDrawBuffer(GL_BACK);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// What the rows of the opaque stage draw with: the object arrays and
// texturing on, blending off. Objects set the faces and lighting per draw;
// each row's scope gives its successors what it found.
PassState objectState() {
    PassState state;
    state.vertexArray = state.texCoordArray = state.normalArray = Switch::on;
    state.texture2D = Switch::on;
    state.blend = Switch::off;
    state.frontFace = GL_CW;
    state.cullFace = Switch::on;
    state.lighting = Switch::off;
    state.shadeModel = GL_FLAT;
    state.colorMaterial = Switch::off;
    state.groups = SAVE_CURRENT;  // each material sets its colour
    return state;
}

// Opaque objects: pass 0, skipping CSG operands. An object's programs stay
// bound until the translucent objects are drawn.
void drawOpaqueObjects(Engine& e) {
    PassScope scope(objectState());
    slotsOf(e.objects, e.objectCount).each([&](cObject& o) {
        if (!o.csgOwned) drawObject(e, o, 0);
    });
}

void shadowVolumes(Engine& e) {
    PassScope scope(objectState());
    drawShadows(e);
}

void csgElements(Engine& e) {
    PassScope scope(objectState());
    drawCsgElements(e);
}

// Translucent objects (pass 1), then the objects' programs are let go.
void drawTranslucentObjects(Engine& e) {
    PassScope scope(objectState());
    slotsOf(e.objects, e.objectCount).each([&](cObject& o) {
        if (o.alpha) drawObject(e, o, 1);
    });
    endObjectPrograms(e);
}

void fullViewport(Engine& e) { glViewport(0, 0, e.windowWidth, e.windowHeight); }

void fade(Engine& e) {
    if (e.fadeActive) drawFade(e);
}

void pickDepth(Engine& e) {
    if (e.objectCount != 0) capturePickDepth(e);
}

// What every pass of the transparent stage draws with: additive blending,
// smooth shading, no lighting or fog, depth tested but not written,
// clockwise front faces culled, and the scene's alpha test when it has a
// reference.
PassState transparentState(const Engine& e) {
    PassState s;
    s.lighting = Switch::off;
    s.frontFace = GL_CW;
    s.cullFace = Switch::on;
    s.blend = Switch::on;
    s.blendFunc = {GL_SRC_ALPHA, GL_ONE};
    s.fog = Switch::off;
    s.depthMask = Switch::off;
    s.depthTest = Switch::on;
    // Particles blend the colours of their corners, as they did when the
    // objects before them left smooth shading on.
    s.shadeModel = GL_SMOOTH;
    if (e.alphaRef != 0.0f) {
        s.alphaTest = Switch::on;
        s.alphaFunc = GL_GEQUAL;
        s.alphaRef = e.alphaRef;
    }
    return s;
}

// Runs one pass, timed under the profiler as row `row` of the engine's
// table (-1: a table of the caller's, untimed).
void runTimedPass(Engine& e, const FramePass& pass, int32_t row) {
    if (e.profile && row >= 0)
        profilePass(e, *e.profile, row, pass);
    else
        pass.run(e);
}

// Runs one pass, noting it as the culprit when it changed the state away
// from the baseline. The animation stage draws nothing and may run without
// a context: it is not checked.
void runPass(Engine& e, const FramePass& pass, int32_t row) {
    if (!e.checkGlState || pass.stage == STAGE_ANIMATION) {
        runTimedPass(e, pass, row);
        return;
    }
    GlSnapshot before = readGlSnapshot();
    runTimedPass(e, pass, row);
    GlSnapshot after = readGlSnapshot();
    if (after != before && after != e.glBaseline) e.glStateCulprit = pass.name;
}

// Paths before object animators, so that an animator's steps add to the pose
// a path gave its object in the same pass; then the surfaces of water and
// fluids. Texture views cycle and scroll last: they change only textures and
// texture coordinates.
const FramePass passes[] = {
    {"key-frame paths", STAGE_ANIMATION, runFramers},
    {"object animators", STAGE_ANIMATION, runDeforms},
    {"water", STAGE_ANIMATION, runWaters},
    {"fluids", STAGE_ANIMATION, runFluids},
    {"texture-view steps", STAGE_ANIMATION, stepTextureViews},
    {"texture views", STAGE_VIEWS, renderTextureViews},
    {"glow pre-pass", STAGE_VIEWS, glowPrePass},
    {"bloom pre-pass", STAGE_VIEWS, bloomPrePass},
    {"clear", STAGE_VIEWS, clearFrame},
    {"blur pre-pass", STAGE_VIEWS, blurPrePass},
    {"lights", STAGE_LIGHTS, placeLights},
    {"sky box", STAGE_SKY, drawSkybox},
    {"objects", STAGE_OPAQUE, drawOpaqueObjects},
    {"shadows", STAGE_OPAQUE, shadowVolumes},
    {"CSG", STAGE_OPAQUE, csgElements},
    {"translucent objects", STAGE_OPAQUE, drawTranslucentObjects},
    {"flares", STAGE_TRANSPARENT, drawFlares},
    {"particles", STAGE_TRANSPARENT, drawParticleSystems},
    {"glow", STAGE_EFFECTS, glowEndPass},
    {"bloom", STAGE_EFFECTS, bloomEndPass},
    {"blur", STAGE_EFFECTS, blurEndPass},
    {"debug overlays", STAGE_OVERLAY, debugOverlayPass},
    {"viewport", STAGE_OVERLAY, fullViewport},
    {"fade", STAGE_OVERLAY, fade},
    {"hud", STAGE_OVERLAY, hudPass},
    {"script errors", STAGE_OVERLAY, drawScriptErrors},
    {"screenshots", STAGE_OVERLAY, takePendingScreenshots},
    {"pick depth", STAGE_OVERLAY, pickDepth},
    {"bloom capture", STAGE_AFTER_SWAP, bloomPostSwap},
};

}  // namespace

const FramePass* framePasses(int* count) {
    *count = static_cast<int>(sizeof passes / sizeof passes[0]);
    return passes;
}

void runPassStage(Engine& e, PassStage stage) {
    runPassStage(e, stage, passes, static_cast<int>(sizeof passes / sizeof passes[0]));
}

void runPassStage(Engine& e, PassStage stage, const FramePass* table, int count) {
    int first = 0;
    while (first < count && table[first].stage != stage) ++first;
    if (first == count) return;
    // Rows of the engine's own table are profiled by their index.
    const bool own = table == passes;
    if (stage == STAGE_TRANSPARENT) {
        PassScope scope(transparentState(e));
        for (int i = first; i < count; ++i)
            if (table[i].stage == stage) runPass(e, table[i], own ? i : -1);
        return;
    }
    for (int i = first; i < count; ++i)
        if (table[i].stage == stage) runPass(e, table[i], own ? i : -1);
}

bool describeGlStateFault(const Engine& e, const char* when, char* out, size_t capacity) {
    if (capacity > 0) out[0] = '\0';
    GlSnapshot now = readGlSnapshot();
    if (now == e.glBaseline) return false;
    char text[384];
    describeGlDifference(e.glBaseline, now, text, sizeof text);
    std::snprintf(out, capacity, "GL state %s differs from the baseline: %s; last changed by the pass \"%s\"",
                  when, text, e.glStateCulprit ? e.glStateCulprit : "(none: changed outside the passes)");
    return true;
}

bool checkGlStateAtFrameEnd(Engine& e) {
    if (!e.checkGlState) return true;
    if (readGlSnapshot() == e.glBaseline) return true;
    // The first fault is reported; the state usually stays wrong for every
    // frame after it.
    if (e.glStateFaults++ == 0) {
        describeGlStateFault(e, "at frame end", e.glFirstFault, sizeof e.glFirstFault);
        debugMessage("%s", e.glFirstFault);
    }
    return false;
}
