// Writes small image files for the tests with FreeImage.
#pragma once
#include <FreeImage.h>

#include <cstdint>
#include <functional>
#include <string>

struct Rgba {
    uint8_t r, g, b, a;
};

// Writes a width x height image; colour(x, y) gives each pixel, y counted
// from the top row. bpp 24 or 32 writes true colour, 8 a grey image.
inline bool writeImage(const std::string& path, int width, int height, int bpp,
                       const std::function<Rgba(int, int)>& colour, FREE_IMAGE_FORMAT format = FIF_PNG) {
    FIBITMAP* dib = FreeImage_Allocate(width, height, bpp);
    if (!dib) return false;
    if (bpp == 8) {
        RGBQUAD* pal = FreeImage_GetPalette(dib);
        for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    }
    for (int y = 0; y < height; ++y) {
        BYTE* row = FreeImage_GetScanLine(dib, height - 1 - y);
        for (int x = 0; x < width; ++x) {
            Rgba c = colour(x, y);
            if (bpp == 8) {
                row[x] = c.r;
            } else {
                BYTE* p = row + x * (bpp / 8);
                p[FI_RGBA_RED] = c.r;
                p[FI_RGBA_GREEN] = c.g;
                p[FI_RGBA_BLUE] = c.b;
                if (bpp == 32) p[FI_RGBA_ALPHA] = c.a;
            }
        }
    }
    bool ok = FreeImage_Save(format, dib, path.c_str(), 0);
    FreeImage_Unload(dib);
    return ok;
}

inline bool writeSolid(const std::string& path, int width, int height, Rgba c, int bpp = 24,
                       FREE_IMAGE_FORMAT format = FIF_PNG) {
    return writeImage(
        path, width, height, bpp, [c](int, int) { return c; }, format);
}
