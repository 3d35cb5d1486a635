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
#include "elements/flare.h"
#include "elements/light.h"
#include "elements/particle.h"
#include "elements/skybox.h"
#include "elements/texgfx.h"
#include "engine/debug_overlays.h"
#include "engine/fade.h"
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

// Opaque objects (pass 0, skipping CSG operands), the stencil effects,
// then translucent objects.
void drawObjects(Engine& e) {
    PassState state;
    state.vertexArray = state.texCoordArray = state.normalArray = Switch::on;
    state.texture2D = Switch::on;
    state.blend = Switch::off;
    // Objects set these per draw; the scope gives the pass's successors
    // what it found.
    state.frontFace = GL_CW;
    state.cullFace = Switch::on;
    state.lighting = Switch::off;
    state.shadeModel = GL_FLAT;
    state.colorMaterial = Switch::off;
    state.groups = SAVE_CURRENT;  // each material sets its colour
    PassScope scope(state);
    auto objects = slotsOf(e.objects, e.objectCount);
    objects.each([&](cObject& o) {
        if (!o.csgOwned) drawObject(e, o, 0);
    });
    drawShadows(e);
    drawCsgElements(e);
    objects.each([&](cObject& o) {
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
// no lighting or fog, depth tested but not written, clockwise front faces
// culled, and the scene's alpha test when it has a reference.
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
    if (e.alphaRef != 0.0f) {
        s.alphaTest = Switch::on;
        s.alphaFunc = GL_GEQUAL;
        s.alphaRef = e.alphaRef;
    }
    return s;
}

// Runs one pass, noting it as the culprit when it changed the state away
// from the baseline.
void runPass(Engine& e, const FramePass& pass) {
    if (!e.checkGlState) {
        pass.run(e);
        return;
    }
    GlSnapshot before = readGlSnapshot();
    pass.run(e);
    GlSnapshot after = readGlSnapshot();
    if (after != before && after != e.glBaseline) e.glStateCulprit = pass.name;
}

const FramePass passes[] = {
    {"texture views", STAGE_VIEWS, renderTextureViews},
    {"glow pre-pass", STAGE_VIEWS, glowPrePass},
    {"bloom pre-pass", STAGE_VIEWS, bloomPrePass},
    {"clear", STAGE_VIEWS, clearFrame},
    {"blur pre-pass", STAGE_VIEWS, blurPrePass},
    {"lights", STAGE_LIGHTS, placeLights},
    {"sky box", STAGE_SKY, drawSkybox},
    {"objects", STAGE_OPAQUE, drawObjects},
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
    if (stage == STAGE_TRANSPARENT) {
        PassScope scope(transparentState(e));
        for (int i = first; i < count; ++i)
            if (table[i].stage == stage) runPass(e, table[i]);
        return;
    }
    for (int i = first; i < count; ++i)
        if (table[i].stage == stage) runPass(e, table[i]);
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
