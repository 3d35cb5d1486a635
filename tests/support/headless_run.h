// Runs of the real binary with the reproducible-run options: headless (no X
// server), a fixed step, a seed, recorded frames and frame hashes. A test
// states how many frames the run lasts and reads exactly those frames.
#pragma once
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/engine_process.h"

class HeadlessRun : public EngineProcess {
protected:
    // Plays `script` with `options` after "--data DIR" and without DISPLAY;
    // the exit status, as waitExit.
    int run(const std::string& script, std::vector<std::string> extra,
            std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        writeFile("script.txt", script);
        options = std::move(extra);
        startWithEnvironment(environmentWithoutDisplay());
        return waitExit(limit);
    }
    // "frame N time T hash H" lines of standard output: frame number to the
    // rest of the line ("time T hash H").
    std::map<int, std::string> hashes() const {
        std::map<int, std::string> out;
        std::istringstream in(standardOutput());
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("frame ", 0) != 0) continue;
            const size_t space = line.find(' ', 6);
            out[std::stoi(line.substr(6, space - 6))] = line.substr(space + 1);
        }
        return out;
    }
    // The recorded frame n of `dir` (null when missing); the caller unloads it.
    static FIBITMAP* loadFrame(const std::string& dir, int n) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame%06d.png", n);
        return FreeImage_Load(FIF_PNG, (dir + name).c_str(), 0);
    }
};

// An RGB pixel of an image, from the bottom left.
inline RGBQUAD pixelOf(FIBITMAP* image, unsigned x, unsigned y) {
    RGBQUAD c{};
    FreeImage_GetPixelColor(image, x, y, &c);
    return c;
}

// Whether two images have the same size and the same RGB pixels.
inline bool samePixels(FIBITMAP* a, FIBITMAP* b) {
    if (!a || !b) return false;
    const unsigned w = FreeImage_GetWidth(a), h = FreeImage_GetHeight(a);
    if (w != FreeImage_GetWidth(b) || h != FreeImage_GetHeight(b)) return false;
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            RGBQUAD p = pixelOf(a, x, y), q = pixelOf(b, x, y);
            if (p.rgbRed != q.rgbRed || p.rgbGreen != q.rgbGreen || p.rgbBlue != q.rgbBlue) return false;
        }
    return true;
}
