// The main loop: window messages first, then one pass of the frame pipeline.
#include "engine/main_loop.h"

#include <GL/gl.h>

#include "core/engine.h"
#include "engine/frame.h"
#include "engine/frame_profile.h"
#include "engine/input.h"
#include "engine/script_runner.h"
#include "engine/script_watch.h"
#include "engine/startup.h"
#include "view/camera.h"

namespace {
// A headless run has no one to read the window: once its script has failed
// (and no --watch waits for a better one) nothing more will happen in it.
bool headlessScriptFailed(const Engine& e) {
    return e.options.headless && !e.options.watch && e.scriptFailed;
}
}  // namespace

void runMainLoopPass() {
    endProcessIfScriptExited();  // "exit" in the script: status 0, no orderly shutdown
    pollScriptWatch(*engine);
    reapScriptThreads();
    PlatformMessage message;
    if (platformPeekMessage(&message)) {
        windowProcedure(message);
        return;
    }
    Engine& e = *engine;
    if (e.stereo) {
        if (!frameBegin()) return;
        applyRightEyeView(e);
        frameDraw();
        applyLeftEyeView(e);
        frameDraw();
        frameEnd();
    } else {
        glViewport(0, 0, e.windowWidth, e.windowHeight);
        if (!frameBegin()) return;
        frameDraw();
        frameEnd();
    }
}

int runMainLoop() {
    while (engine && engine->running && !headlessScriptFailed(*engine)) runMainLoopPass();
    // Also when the run ended otherwise (its frames were done) after the failure.
    const int status = engine && headlessScriptFailed(*engine) ? scriptFailedStatus : 0;
    takeScreenshotsBeforeExit();
    if (engine) printProfileAtExit(*engine);
    destroyEngine();
    return status;
}
