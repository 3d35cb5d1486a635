// PNG writing; see png_file.h.
#include "resources/png_file.h"

#include <FreeImage.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/debug_message.h"

namespace {

// FreeImage takes 24-bit rows in its own byte order (BGR on little-endian
// machines); rows in the other order are copied over pixel by pixel.
FIBITMAP* bitmapOf(const uint8_t* pixels, int width, int height, int pitch, PixelOrder order) {
    const PixelOrder native = FI_RGBA_RED == 2 ? PixelOrder::bgr : PixelOrder::rgb;
    if (order == native)
        return FreeImage_ConvertFromRawBits(const_cast<uint8_t*>(pixels), width, height, pitch, 24,
                                            FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, FALSE);
    FIBITMAP* image = FreeImage_Allocate(width, height, 24);
    if (!image) return nullptr;
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = pixels + static_cast<size_t>(y) * pitch;
        uint8_t* to = FreeImage_GetScanLine(image, y);
        for (int x = 0; x < width; ++x, from += 3, to += 3) {
            to[FI_RGBA_RED] = from[0];
            to[FI_RGBA_GREEN] = from[1];
            to[FI_RGBA_BLUE] = from[2];
        }
    }
    return image;
}

}  // namespace

bool writePng24(const char* path, const uint8_t* pixels, int width, int height, int pitch, PixelOrder order,
                bool replace, PngLevel level) {
    if (width <= 0 || height <= 0 || pitch < 3 * width) return false;
    char temporary[PATH_MAX + 8];
    int n = std::snprintf(temporary, sizeof temporary, "%s.part", path);
    if (n < 0 || static_cast<size_t>(n) >= sizeof temporary) return false;
    FIBITMAP* image = bitmapOf(pixels, width, height, pitch, order);
    bool ok = image && FreeImage_Save(FIF_PNG, image, temporary,
                                      level == PngLevel::best ? PNG_Z_BEST_COMPRESSION : PNG_Z_BEST_SPEED);
    if (image) FreeImage_Unload(image);
    if (image && !ok) debugMessage("FreeImage_Save: failed to open file %s", temporary);
    // Moved into place only when complete: rename replaces an earlier file
    // in one step, link refuses to touch one.
    if (ok) ok = replace ? std::rename(temporary, path) == 0 : link(temporary, path) == 0;
    unlink(temporary);
    return ok;
}
