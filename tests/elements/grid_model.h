// OBJ grid models for the end-to-end water and fluid tests, and a count of
// the lit pixels away from the horizon of a screenshot.
#pragma once
#include <FreeImage.h>

#include <fstream>
#include <string>

// An n x n grid of 0.5-unit cells in x and z about the origin, height 0,
// vertex (x, y) = x + n * y. Its triangles are the grid's in strips, or as
// many that name vertex 1 three times (covering nothing).
inline void writeGridModel(const std::string& path, int n, bool degenerate) {
    std::ofstream out(path);
    const float half = 0.25f * static_cast<float>(n - 1);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) out << "v " << 0.5f * x - half << " 0 " << 0.5f * y - half << "\n";
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x) {
            const int a = 1 + x + n * y;
            if (degenerate)
                out << "f 1 1 1\nf 1 1 1\n";
            else
                out << "f " << a << " " << a + n << " " << a + n + 1 << "\nf " << a << " " << a + n + 1 << " "
                    << a + 1 << "\n";
        }
}

// Pixels of the 1200 x 800 screenshot at `path` whose red is above 64,
// outside the band of rows within 3 of the horizon (row 400): what a grid
// seen edge-on covers once it is not flat. -1 when the file does not load.
inline int pixelsOffTheHorizon(const std::string& path) {
    FIBITMAP* dib = FreeImage_Load(FIF_PNG, path.c_str(), 0);
    if (!dib) return -1;
    int count = 0;
    for (unsigned y = 0; y < FreeImage_GetHeight(dib); ++y) {
        if (y + 3 >= 400 && y <= 403) continue;
        for (unsigned x = 0; x < FreeImage_GetWidth(dib); ++x) {
            RGBQUAD c;
            FreeImage_GetPixelColor(dib, x, y, &c);
            count += c.rgbRed > 64;
        }
    }
    FreeImage_Unload(dib);
    return count;
}
