// Per-frame output; see frame_output.h.
#include "engine/frame_output.h"

#include <GL/gl.h>

#include <cinttypes>
#include <cstdio>
#include <new>

#include "core/engine.h"
#include "engine/screenshot.h"
#include "platform/platform.h"
#include "resources/png_file.h"

namespace {

// The pixel buffer is kept from frame to frame: recording a long run does
// not allocate per frame.
struct FrameBuffer {
    uint8_t* pixels = nullptr;
    size_t capacity = 0;
};
FrameBuffer frameBuffer;

// Reuses the buffer while it is large enough. Growing drops the old pixels instead of copying
// them, so the caller must refill it; after a failed allocation capacity is 0 and the next call
// tries again.
uint8_t* framePixels(size_t bytes) {
    if (bytes > frameBuffer.capacity) {
        delete[] frameBuffer.pixels;
        frameBuffer.pixels = new (std::nothrow) uint8_t[bytes];
        frameBuffer.capacity = frameBuffer.pixels ? bytes : 0;
    }
    return frameBuffer.pixels;
}

}  // namespace

uint64_t hashPixels(const uint8_t* bytes, size_t count) {
    // An empty input returns this starting value unchanged.
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < count; ++i) {
        h ^= bytes[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

void outputFrame(Engine& e, int64_t frame) {
    const RunOptions& o = e.options;
    if (!o.recordFolder && !o.hashFrames) return;
    int w = e.windowWidth, h = e.windowHeight;
    clipToDrawable(e, w, h);
    if (w <= 0 || h <= 0) return;
    // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 and takes 16.
    const size_t pitch = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
    uint8_t* pixels = framePixels(pitch * static_cast<size_t>(h));
    if (!pixels) return;
    readBackBuffer(0, 0, w, h, pixels);
    if (o.hashFrames) {
        std::printf("frame %" PRId64 " time %" PRIu32 " hash %016" PRIx64 "\n", frame, platformTicks(),
                    hashPixels(pixels, pitch * static_cast<size_t>(h)));
        // Flushing per frame gets the line out even if the run ends abruptly later.
        std::fflush(stdout);
    }
    if (o.recordFolder) {
        char path[pathCapacity];
        const int n = std::snprintf(path, sizeof path, "%s/frame%06" PRId64 ".png", o.recordFolder, frame);
        // A length of sizeof path or more means the name was cut short; the short circuit then
        // skips the write and only the failure is reported.
        if (n <= 0 || static_cast<size_t>(n) >= sizeof path ||
            !writePng24(path, pixels, w, h, static_cast<int>(pitch), PixelOrder::bgr, true, PngLevel::fast))
            std::fprintf(stderr, "tessark: cannot write frame %" PRId64 " to %s\n", frame, o.recordFolder);
    }
}
