// Engine start-up and shutdown; see startup.h.
#include "engine/startup.h"

#include <FreeImage.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/engine.h"
#include "core/framebuffer.h"
#include "core/lockstep.h"
#include "dispatch/registry.h"
#include "engine/frame.h"
#include "engine/frame_profile.h"
#include "engine/script_runner.h"
#include "engine/script_watch.h"
#include "engine/window_context.h"
#include "resources/programs.h"
#include "resources/texture_bank.h"

// Builds and tears down the single Engine held in this global pointer. Creation settles the
// options, random state and folders first, then opens the window and context, and starts the
// script runner and its watch last. Destruction stops the script before it frees the GL resources,
// and the context and window go just ahead of the Engine itself.
Engine* engine = nullptr;

namespace {

// dataFolder := override (with a trailing "/") or exeFolder + "Data/".
bool buildPaths(Engine& e, const char* dataFolderOverride) {
    if (!platformExecutableFolder(e.exeFolder, sizeof e.exeFolder)) return false;
    int n;
    if (dataFolderOverride) {
        size_t len = std::strlen(dataFolderOverride);
        // Keeps a slash that is already there: "assets" and "assets/" both become "assets/".
        bool slash = len > 0 && dataFolderOverride[len - 1] == '/';
        n = std::snprintf(e.dataFolder, sizeof e.dataFolder, "%s%s", dataFolderOverride, slash ? "" : "/");
    } else {
        n = std::snprintf(e.dataFolder, sizeof e.dataFolder, "%sData/", e.exeFolder);
    }
    // snprintf returns the length it wanted to write, so a result equal to the buffer size already
    // means the path was cut short.
    return n > 0 && n < static_cast<int>(sizeof e.dataFolder);
}

}  // namespace

bool createEngine(const char* dataFolderOverride) {
    RunOptions options;
    options.dataFolder = dataFolderOverride;
    return createEngine(options);
}

bool createEngine(const RunOptions& options) {
    if (engine) return false;
    engine = new Engine();
    Engine& e = *engine;
    e.options = options;
    e.drawScene = drawScenePasses;
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // A given seed fixes only randomState; std::rand is still seeded from the time.
    e.randomState = options.hasSeed ? options.seed : static_cast<uint32_t>(std::time(nullptr));
    if (options.fixedStep > 0) lockstepEnable(options.fixedStep);
    FreeImage_Initialise(FALSE);
    if (!buildPaths(e, options.dataFolder)) {
        std::fprintf(stderr, "tessark: the data folder path is too long\n");
        return false;
    }
    if (!createWindowAndContext(e)) return false;
    // The result is ignored: a script that is missing or does not parse leaves an inactive runner,
    // and start-up still succeeds.
    startScriptRunner(e);
    startScriptWatch(e);
    e.running = true;
    return true;
}

void destroyEngine() {
    if (!engine) return;
    Engine& e = *engine;
    e.running = false;
    // Must come before stopScriptThreads, which joins only the threads of runners already removed.
    removeAllElements(e);
    // The script thread ends and is joined before anything it might touch goes.
    stopScriptThreads();
    stopScriptWatch(e);
    if (e.hglrc) {
        // The deletions below are GL work and need this context current, so they run before
        // destroyWindowAndContext.
        platformMakeCurrent(e.hwnd, e.hglrc);
        deleteAllPrograms(e);
        deleteAllTextures(e);
        releaseTargetFramebuffer(e);
    }
    delete e.targetFramebuffer;  // none made without a context
    e.targetFramebuffer = nullptr;
    deleteFrameProfile(e);
    delete[] e.cornerArrays;
    e.cornerArrays = nullptr;
    FreeImage_DeInitialise();
    destroyWindowAndContext(e);
    delete engine;
    engine = nullptr;
}
