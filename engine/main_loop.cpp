// The main loop: window messages first, then one pass of the frame pipeline.
#include <GL/gl.h>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/frame.h"
#include "engine/input.h"
#include "script/runner.h"

int runMainLoop() {
    while (engine && engine->running) {
        endProcessIfScriptExited();  // "exit" in the script: status 0, no orderly shutdown
        PlatformMessage message;
        if (platformPeekMessage(&message)) {
            windowProcedure(message);
            continue;
        }
        Engine& e = *engine;
        if (e.stereo) {
            if (!frameBegin()) continue;
            applyRightEyeView(e);
            frameDraw();
            applyLeftEyeView(e);
            frameDraw();
            frameEnd();
        } else {
            glViewport(0, 0, e.windowWidth, e.windowHeight);
            if (!frameBegin()) continue;
            frameDraw();
            frameEnd();
        }
    }
    takeScreenshotsBeforeExit();
    destroyEngine();
    return 0;
}
