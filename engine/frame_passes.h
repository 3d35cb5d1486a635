// The order of drawing: one table of the frame's passes, by stage.
//
// Every pass of the main loop runs the animation stage (paths, animators,
// surfaces, texture-view steps), whether or not a frame follows. Frame begin
// runs the views stage (render-to-texture views, effect
// pre-passes, the clear and what draws behind the scene); frame draw runs the
// lights, sky, opaque and transparent stages, once per eye in stereo mode and
// whenever a pass renders the scene into a texture; frame end
// runs the effects and overlay stages, once per frame, and after the swap
// the after-swap stage. Within a stage, passes
// run in table order. Each pass returns at once when it has nothing to do,
// and sets what it needs through a PassScope, so it leaves the GL state as
// it found it; with the Engine's checkGlState, the runner notes the last
// pass that left the state different from the baseline and the frame end
// reports it.
#pragma once
#include <cstddef>
#include <cstdint>

struct Engine;

enum PassStage : uint8_t {
    STAGE_ANIMATION,  // every pass of the main loop, whether or not a frame follows
    STAGE_VIEWS,
    STAGE_LIGHTS,  // under the camera's modelview, before anything is drawn
    STAGE_SKY,
    STAGE_OPAQUE,
    STAGE_TRANSPARENT,
    STAGE_EFFECTS,
    STAGE_OVERLAY,
    STAGE_AFTER_SWAP,  // once the frame is shown
    passStageCount
};

struct FramePass {
    const char* name;
    PassStage stage;
    void (*run)(Engine& e);
};

// The engine's table of passes.
const FramePass* framePasses(int* count);

// Runs the passes of `stage` from the engine's table.
void runPassStage(Engine& e, PassStage stage);
// Runs the passes of `stage` from `table`. The passes of the transparent
// stage run inside one scope: additive blending, smooth shading, depth tested but not
// written, no lighting or fog, clockwise faces culled, and the alpha test
// when the scene has an alpha reference.
void runPassStage(Engine& e, PassStage stage, const FramePass* table, int count);

// The frame-end check: when checkGlState is set and the GL state differs
// from the baseline, counts a fault and reports the differences and the
// culprit pass on the debugger output and in glFirstFault (the first time
// only). True when the state equals the baseline or the check is off.
bool checkGlStateAtFrameEnd(Engine& e);
// Writes the report of a fault into `out`: "GL state <when> differs from
// the baseline: ", how it differs and the pass that changed it last. False
// (and `out` empty) when the state equals the baseline.
bool describeGlStateFault(const Engine& e, const char* when, char* out, size_t capacity);
