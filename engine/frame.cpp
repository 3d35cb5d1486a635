// The frame pipeline; see frame.h.
//
// Pacing is deliberately coarse: every rendered frame moves frameDelay by one
// millisecond towards the delay that holds the target rate, and a pass that
// arrives early sleeps 10 ms. Animation and the command drain run on every
// pass, so a held-back frame still advances the scene.
#include "engine/frame.h"

#include <GL/gl.h>

#include "core/engine.h"
#include "core/lockstep.h"
#include "core/numbers.h"
#include "core/slots.h"
#include "engine/command_entry.h"
#include "engine/frame_output.h"
#include "engine/frame_passes.h"
#include "engine/frame_profile.h"
#include "engine/script_runner.h"
#include "models/object.h"
#include "platform/platform.h"
#include "view/camera.h"

void runAnimationPass(Engine& e) {
    ++e.animationPasses;
    // Steps of this pass, and of the draws after it, catch up from the last
    // pass on; the first pass has none before it and catches up nothing.
    e.stepsSince = e.animationPasses > 1 ? e.lastAnimationClock : e.clock;
    e.lastAnimationClock = e.clock;
    runPassStage(e, STAGE_ANIMATION);
}

bool pacingHoldsFrame(const Engine& e) {
    return static_cast<int64_t>(e.lastFrameTime) + e.frameDelay > e.clock;
}

bool frameBeginAt(Engine& e, int32_t now) {
    e.clock = now;
    e.trianglesDrawn = 0;
    e.drawCalls = 0;
    e.frameDraws = 0;
    if (e.scriptRunner && e.scriptRunner->active) drainCommands(*e.scriptRunner, runCommand);
    if (!e.running || !e.hglrc) return false;
    platformMakeCurrent(e.hwnd, e.hglrc);
    // The profiled frame starts with the animation stage; a pass the pacing
    // holds starts it again.
    if (profileWanted(e)) profileFrameBegin(*e.profile);
    runAnimationPass(e);
    // Under the fixed step every pass is a frame: the clock moves only with frames.
    if (!lockstepEnabled() && pacingHoldsFrame(e)) {
        platformSleep(10);
        return false;
    }
    e.glStateCulprit = nullptr;
    runPassStage(e, STAGE_VIEWS);
    return true;
}

bool frameBegin() {
    if (lockstepEnabled()) {
        lockstepAdvanceFrame();
        // An "exit" the script reached before this frame's time ends the run
        // here, whichever thread got there first.
        endProcessIfScriptExited();
    }
    return frameBeginAt(*engine, static_cast<int32_t>(platformTicks()));
}

void drawScenePass(Engine& e) {
    runPassStage(e, STAGE_LIGHTS);
    runPassStage(e, STAGE_SKY);
    runPassStage(e, STAGE_OPAQUE);
}

void drawTransparentPass(Engine& e) { runPassStage(e, STAGE_TRANSPARENT); }

void drawScenePasses(Engine& e) {
    drawScenePass(e);
    drawTransparentPass(e);
}

void frameDraw() {
    Engine& e = *engine;
    if (!e.stereo) applyMonoView(e);
    if (e.viewChanged) captureView(e);
    e.frameOwnDraw = e.frameDraws++ == 0;
    drawScenePass(e);
    drawTransparentPass(e);
    e.frameOwnDraw = false;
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
    runPassStage(e, STAGE_EFFECTS);
    runPassStage(e, STAGE_OVERLAY);
    checkGlStateAtFrameEnd(e);
}

void frameEnd() {
    Engine& e = *engine;
    finishFrame(e);
    outputFrame(e, int64_t{e.framesRendered} + 1);
    platformSwapBuffers(e.hdc);
    runPassStage(e, STAGE_AFTER_SWAP);
    if (e.profile) profileFrameEnd(*e.profile, e.clock);
    slotsOf(e.objects, e.objectCount).each([](cObject& o) { o.update = false; });
    ++e.framesRendered;
    if (e.options.frameLimit > 0) {
        // On the fixed step the script runs in lock step: frames count from
        // the first. On the wall clock they count once the script has set up
        // its scene.
        if (e.frameLimitStart < 0 && (e.options.fixedStep > 0 || scriptHasWaited(e)))
            e.frameLimitStart = e.options.fixedStep > 0 ? 0 : e.framesRendered;
        if (e.frameLimitStart >= 0 && e.framesRendered - e.frameLimitStart >= e.options.frameLimit)
            e.running = false;
    }
    e.commandsDrained = 0;
    updateFrameStatistics(e);
    adaptFrameDelay(e);
}

void takeScreenshotsBeforeExit() {
    if (!engine || engine->screenshotsPending == 0 || !engine->hglrc) return;
    Engine& e = *engine;
    platformMakeCurrent(e.hwnd, e.hglrc);
    glViewport(0, 0, e.windowWidth, e.windowHeight);
    runPassStage(e, STAGE_VIEWS);
    if (e.stereo) {
        applyRightEyeView(e);
        frameDraw();
        applyLeftEyeView(e);
    }
    frameDraw();
    finishFrame(e);
}
