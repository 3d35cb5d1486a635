// Screenshots; see screenshot.h.
#include "engine/screenshot.h"

#include <FreeImage.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <new>

#include "engine/engine.h"

namespace {

// The first "screen<n>.png" that does not exist; false when none fits.
bool freeScreenshotName(const Engine& e, char* path, size_t capacity) {
    for (int n = 1; n < 1000000; ++n) {
        int len = std::snprintf(path, capacity, "%sscreen%d.png", e.dataFolder, n);
        if (len < 0 || static_cast<size_t>(len) >= capacity) return false;
        struct stat st;
        if (lstat(path, &st) != 0) return true;
    }
    return false;
}

}  // namespace

void requestScreenshot(Engine& e) { ++e.screenshotsPending; }

void takePendingScreenshots(Engine& e) {
    for (; e.screenshotsPending > 0; --e.screenshotsPending) saveScreenshot(e);
}

void readBackBuffer(int x, int y, int w, int h, uint8_t* pixels) {
    glReadBuffer(GL_BACK);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, w, h, GL_BGR_EXT, GL_UNSIGNED_BYTE, pixels);
}

bool writePng(const char* path, const uint8_t* pixels, int w, int h, PngLevel level, bool replace) {
    char temporary[pathCapacity + 8];
    const int n = std::snprintf(temporary, sizeof temporary, "%s.part", path);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof temporary) return false;
    const int pitch = (3 * w + 3) & ~3;
    FIBITMAP* image =
        FreeImage_ConvertFromRawBits(const_cast<uint8_t*>(pixels), w, h, pitch, 24, FI_RGBA_RED_MASK,
                                     FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, FALSE);
    bool ok = image && FreeImage_Save(FIF_PNG, image, temporary,
                                      level == pngBest ? PNG_Z_BEST_COMPRESSION : PNG_Z_BEST_SPEED);
    if (image) FreeImage_Unload(image);
    if (replace) {
        ok = ok && std::rename(temporary, path) == 0;
    } else {
        // link() fails on an existing file: it is never replaced.
        ok = ok && link(temporary, path) == 0;
    }
    unlink(temporary);
    return ok;
}

bool saveScreenshot(Engine& e) {
    char path[pathCapacity];
    if (!freeScreenshotName(e, path, sizeof path)) return false;
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    int w = vp[2], h = vp[3];
    if (w <= 0 || h <= 0) return false;
    int pitch = (3 * w + 3) & ~3;
    auto* pixels = new (std::nothrow) uint8_t[static_cast<size_t>(pitch) * h];
    if (!pixels) return false;
    readBackBuffer(0, 0, w, h, pixels);
    const bool ok = writePng(path, pixels, w, h, pngBest, false);
    delete[] pixels;
    return ok;
}
