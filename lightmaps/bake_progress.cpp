// Bake progress; see bake_progress.h.
#include "lightmaps/bake_progress.h"

#include <GL/gl.h>

#include <cstdio>

#include "core/debug_message.h"
#include "core/engine.h"
#include "platform/platform.h"
#include "view/hud.h"

namespace {

void report(Engine& e, BakeProgress& p) {
    p.lastReport = platformWallTicks();
    char line[128];
    std::snprintf(line, sizeof line, "bake: %lld / %lld samples, %.1f s", static_cast<long long>(p.done),
                  static_cast<long long>(p.total), static_cast<double>(p.lastReport - p.started) / 1000.0);
    debugMessage("%s", line);
    showBakeProgress(e, line);
}

// Takes every pending message: a close or the quit key breaks the bake off.
void drainMessages(Engine& e, BakeProgress& p) {
    PlatformMessage m;
    while (platformPeekMessage(&m)) {
        const bool quitKey =
            m.message == WM_KEYDOWN && e.keyboard != 0 && static_cast<int64_t>(m.wParam) == e.keys.keyQuit;
        if (m.message == WM_CLOSE || m.message == WM_QUIT || quitKey) p.cancelled = true;
    }
}

}  // namespace

void beginBakeProgress(Engine& e, BakeProgress& p, int64_t total) {
    p = BakeProgress{};
    p.total = total;
    p.started = platformWallTicks();
    report(e, p);
    drainMessages(e, p);
}

bool advanceBakeProgress(Engine& e, BakeProgress& p) {
    ++p.done;
    if (platformWallTicks() - p.lastReport >= bakeReportInterval) {
        report(e, p);
        drainMessages(e, p);
    }
    return !p.cancelled;
}

void endBakeProgress(Engine& e, BakeProgress& p) {
    report(e, p);
    if (p.cancelled) {
        debugMessage("bake: broken off");
        platformPostClose();
    }
}

void showBakeProgress(Engine& e, const char* line) {
    if (!e.hdc || e.windowWidth <= 0 || e.windowHeight <= 0) return;
    // The next sample clears only its own square: the whole window is
    // cleared here, the line drawn and shown at once.
    glViewport(0, 0, e.windowWidth, e.windowHeight);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawStatusLine(e, line);
    platformSwapBuffers(e.hdc);
}
