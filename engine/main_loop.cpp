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
    while (engine && engine->running) runMainLoopPass();
    takeScreenshotsBeforeExit();
    if (engine) printProfileAtExit(*engine);
    destroyEngine();
    return 0;
}
