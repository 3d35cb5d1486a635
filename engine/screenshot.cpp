// Screenshots; see screenshot.h.
#include "engine/screenshot.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <sys/stat.h>

#include <cstdio>
#include <new>

#include "core/engine.h"
#include "platform/platform.h"
#include "resources/png_file.h"

namespace {

// The first "screen<n>.png" that does not exist; false when none fits.
bool freeScreenshotName(const Engine& e, char* path, size_t capacity) {
    for (int n = 1; n < 1000000; ++n) {
        int len = std::snprintf(path, capacity, "%sscreen%d.png", e.dataFolder, n);
        // snprintf returns the length it needed, so a path that was cut short is caught here
        // instead of naming some other file.
        if (len < 0 || static_cast<size_t>(len) >= capacity) return false;
        struct stat st;
        // lstat does not follow symbolic links, so a link whose target is gone still counts as a
        // taken name.
        if (lstat(path, &st) != 0) return true;
    }
    return false;
}

}  // namespace

void requestScreenshot(Engine& e) { ++e.screenshotsPending; }

void takePendingScreenshots(Engine& e) {
    // The count drops even when a save fails; otherwise this loop would not end and drainCommands
    // would keep holding back the script.
    for (; e.screenshotsPending > 0; --e.screenshotsPending) saveScreenshot(e);
}

void readBackBuffer(int x, int y, int w, int h, uint8_t* pixels) {
    glReadBuffer(GL_BACK);
    glFinish();
    // Alignment 4 must agree with the pitch in saveScreenshot, or the rows would not fall where
    // the PNG writer expects them.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, w, h, GL_BGR_EXT, GL_UNSIGNED_BYTE, pixels);
}

void clipToDrawable(const Engine& e, int& w, int& h) {
    // Without a window there is no drawable to measure, and the size stays as given.
    if (!e.hwnd) return;
    int drawableWidth = 0, drawableHeight = 0;
    platformClientSize(e.hwnd, &drawableWidth, &drawableHeight);
    if (drawableWidth < w) w = drawableWidth;
    if (drawableHeight < h) h = drawableHeight;
}

bool saveScreenshot(Engine& e) {
    char path[pathCapacity];
    if (!freeScreenshotName(e, path, sizeof path)) return false;
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    int w = vp[2], h = vp[3];
    clipToDrawable(e, w, h);
    if (w <= 0 || h <= 0) return false;
    // Rounds the row up to a multiple of 4: a width of 5 needs 15 bytes and gets 16.
    int pitch = (3 * w + 3) & ~3;
    auto* pixels = new (std::nothrow) uint8_t[static_cast<size_t>(pitch) * h];
    if (!pixels) return false;
    readBackBuffer(0, 0, w, h, pixels);
    // An existing file is never replaced.
    const bool ok = writePng24(path, pixels, w, h, pitch, PixelOrder::bgr, false);
    delete[] pixels;
    return ok;
}
