// The frame pipeline; see frame.h.
//
// Pacing is deliberately coarse: every rendered frame moves frameDelay by one
// millisecond towards the delay that holds the target rate, and a pass that
// arrives early sleeps 10 ms. Animation and the command drain run on every
// pass, so a held-back frame still advances the scene.
#include "engine/frame.h"

#include <GL/gl.h>

#include "engine/camera.h"
#include "engine/command_entry.h"
#include "core/slots.h"
#include "engine/engine.h"
#include "engine/fade.h"
#include "engine/screenshot.h"
#include "models/picking.h"
#include "models/object.h"
#include "models/object_drawing.h"
#include "platform/platform.h"
#include "core/numbers.h"
#include "engine/script_runner.h"

void runAnimationPass(Engine& e) { ++e.animationPasses; }

bool pacingHoldsFrame(const Engine& e) {
    return static_cast<int64_t>(e.lastFrameTime) + e.frameDelay > e.clock;
}

bool frameBeginAt(Engine& e, int32_t now) {
    e.clock = now;
    e.trianglesDrawn = 0;
    if (e.scriptRunner && e.scriptRunner->active) drainCommands(*e.scriptRunner, runCommand);
    if (!e.running || !e.hglrc) return false;
    platformMakeCurrent(e.hwnd, e.hglrc);
    runAnimationPass(e);
    if (pacingHoldsFrame(e)) {
        platformSleep(10);
        return false;
    }
    glDrawBuffer(GL_BACK);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    return true;
}

bool frameBegin() { return frameBeginAt(*engine, static_cast<int32_t>(platformTicks())); }

void drawScenePass(Engine& e) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    auto objects = slotsOf(e.objects, e.objectCount);
    objects.each([&](cObject& o) {
        if (!o.csgOwned) drawObject(e, o, 0);
    });
    objects.each([&](cObject& o) {
        if (o.alpha) drawObject(e, o, 1);
    });
}

void drawTransparentPass(Engine& e) {
    glDisable(GL_LIGHTING);
    glFrontFace(GL_CW);
    glEnable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDisable(GL_FOG);
    glDepthMask(GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    if (e.alphaRef != 0.0f) {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GEQUAL, e.alphaRef);
    }

    glDisable(GL_ALPHA_TEST);
    glFrontFace(GL_CCW);
    glEnable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
}

void frameDraw() {
    Engine& e = *engine;
    if (!e.stereo) applyMonoView(e);
    if (e.viewChanged) captureView(e);
    drawScenePass(e);
    drawTransparentPass(e);
}

void updateFrameStatistics(Engine& e) {
    ++e.frameCount;
    if (static_cast<int64_t>(e.clock) > static_cast<int64_t>(e.fpsTime) + 1000) {
        e.fps = e.frameCount - 1;
        e.frameCount = 0;
        e.fpsTime = e.clock;
    }
}

void adaptFrameDelay(Engine& e) {
    if (e.wantFps >= 100) {
        e.frameDelay = 0;
        return;
    }
    int64_t elapsed = static_cast<int64_t>(e.clock) - e.lastFrameTime;
    // A frame in the same millisecond as the last one counts as slower than
    // any target, as does a clock that went backwards.
    bool below = elapsed <= 0;
    int rate = below ? 0 : truncToInt(1000.0f / static_cast<float>(elapsed));
    if ((below || rate < e.wantFps) && e.frameDelay > 0)
        --e.frameDelay;
    else if (!below && rate > e.wantFps)
        ++e.frameDelay;
    e.lastFrameTime = e.clock;
}

// Everything of the frame end that draws into the back buffer, up to the swap.
void finishFrame(Engine& e) {
    glViewport(0, 0, e.windowWidth, e.windowHeight);
    if (e.fadeActive) drawFade(e);
    takePendingScreenshots(e);
    if (e.objectCount != 0) capturePickDepth(e);
}

void frameEnd() {
    Engine& e = *engine;
    finishFrame(e);
    platformSwapBuffers(e.hdc);
    slotsOf(e.objects, e.objectCount).each([](cObject& o) { o.update = false; });
    ++e.framesRendered;
    updateFrameStatistics(e);
    adaptFrameDelay(e);
}

void takeScreenshotsBeforeExit() {
    if (!engine || engine->screenshotsPending == 0 || !engine->hglrc) return;
    Engine& e = *engine;
    platformMakeCurrent(e.hwnd, e.hglrc);
    glViewport(0, 0, e.windowWidth, e.windowHeight);
    glDrawBuffer(GL_BACK);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (e.stereo) {
        applyRightEyeView(e);
        frameDraw();
        applyLeftEyeView(e);
    }
    frameDraw();
    finishFrame(e);
}
