// Light-map arithmetic; see lightmap_layout.h.
#include "lightmaps/lightmap_layout.h"

#include <cmath>
#include <cstdio>

// Does the integer and colour arithmetic of light maps and keeps nothing between calls. atlasCells
// searches for a cell count whose rows fit, layoutAtlas writes the corners for that count, and
// shrinkAtlas later moves them in place. All three depend on one walk that sets even and odd
// triangles as pairs along a row, so a change to its steps must also reach the row test and the
// shrink shifts.
int64_t samplesPerTriangle(int32_t depth) { return sampleSlotsPerTriangle(depth) - 1; }

// Depth 2 visits 1 + 4 = 5 triangles of 3 corners, so 15 samples, one less than the 16 slots given
// here.
int64_t sampleSlotsPerTriangle(int32_t depth) { return int64_t{1} << (2 * clampPolyDiv(depth)); }

void averageSample(const uint8_t* pixels, size_t count, int32_t darkLevel, float litPower, uint8_t out[3]) {
    // Whole sums are exact: 2048² pixels of 255 fit in 64 bits many times over.
    uint64_t sum[3] = {0, 0, 0};
    for (size_t i = 0; i < count; ++i) {
        sum[0] += pixels[3 * i];
        sum[1] += pixels[3 * i + 1];
        sum[2] += pixels[3 * i + 2];
    }
    float average[3];
    bool lit = false;
    for (int k = 0; k < 3; ++k) {
        average[k] =
            count > 0 ? static_cast<float>(static_cast<double>(sum[k]) / static_cast<double>(count)) : 0.0f;
        lit = lit || average[k] > static_cast<float>(darkLevel);
    }
    for (int k = 0; k < 3; ++k) {
        float v = lit ? average[k] * litPower : average[k];
        // The negated test also sends NaN to 0 before the cast. With darkLevel 10 and litPower 2,
        // averages 12, 5, 0 become 24, 10, 0.
        out[k] = !(v > 0.0f) ? 0 : v >= 255.0f ? 255 : static_cast<uint8_t>(v);
    }
}

namespace {

// The first layout's cell count: from s = sqrt((T + 1) / 2), trunc(s + 1)
// when s / 2 has a fraction, trunc(s) otherwise.
int32_t firstCells(int64_t triangles) {
    float s = static_cast<float>(std::sqrt((static_cast<double>(triangles) + 1.0) * 0.5));
    float half = s * 0.5f;
    return static_cast<int32_t>(half != std::trunc(half) ? s + 1.0f : s);
}

// Walks the layout: visit(t, corners[6]) for each triangle.
template <typename Visit>
void walkAtlas(int64_t triangles, int32_t size, int32_t cells, Visit visit) {
    const int32_t a = size / cells;
    int32_t x = 0, yTop = 1, yBottom = a + 1;
    for (int64_t t = 0; t < triangles; ++t) {
        if (t % 2 == 0) {
            const int32_t corners[6] = {x, yBottom, x + a + 1, yBottom, x, yBottom - a - 1};
            visit(t, corners);
            x += 1;
        } else {
            const int32_t right = x + a;
            const int32_t corners[6] = {right, yTop, x, yTop, right, yBottom};
            visit(t, corners);
            x = right;
            // A pair may start where x + a equals size, so corners can reach size + 1 until they
            // are shrunk. At size 16 with 2 cells, a is 8 and the first pair ends at x = 9; 9 + 8
            // passes 16, so a new row begins.
            if (x + a > size) {
                yTop += a;
                yBottom += a;
                x = 0;
            }
        }
    }
}

// Whether every row of the layout ends inside the image once shrunk: the
// last triangle's bottom edge lies at most one pixel above the top.
bool rowsFit(int64_t triangles, int32_t size, int32_t cells) {
    if (triangles == 0) return true;
    const int32_t a = size / cells;
    // Pairs per row, found by walking one row.
    int64_t pairs = 0;
    for (int32_t x = 0; pairs == 0 || x != 0;) {
        ++pairs;
        x += 1 + a;
        if (x + a > size) x = 0;
    }
    const int64_t rows = (triangles + 2 * pairs - 1) / (2 * pairs);
    return (a + 1) + (rows - 1) * static_cast<int64_t>(a) <= static_cast<int64_t>(size) + 1;
}

}  // namespace

int32_t atlasCells(int64_t triangles, int32_t size) {
    if (triangles <= 0 || size < 2) return 0;
    // For 7 triangles at size 16 the search starts at 2, where one pair a row needs four rows of 8
    // and fails; 3 gives two rows of 5, which fit.
    for (int32_t c = firstCells(triangles) < 1 ? 1 : firstCells(triangles); size / c >= 2; ++c)
        if (rowsFit(triangles, size, c)) return c;
    return 0;
}

// The walk divides by cells, so a 0 from atlasCells must not be passed on.
void layoutAtlas(int32_t* data, int64_t triangles, int32_t size, int32_t cells) {
    walkAtlas(triangles, size, cells, [&](int64_t t, const int32_t corners[6]) {
        int32_t* d = data + 12 * t;
        for (int k = 0; k < 3; ++k) {
            d[4 * k] = corners[2 * k];
            d[4 * k + 1] = corners[2 * k + 1];
            d[4 * k + 2] = 0;
            d[4 * k + 3] = size;
        }
    });
}

// Each call moves the corners again, so a layout is to be shrunk once. With a = 8 the first
// triangle (0,9), (9,9), (0,0) becomes (1,8), (7,8), (1,2).
void shrinkAtlas(int32_t* data, int64_t triangles) {
    static const int32_t even[6] = {+1, -1, -2, -1, +1, +2};
    static const int32_t odd[6] = {-1, +1, +1, +1, -1, -1};
    for (int64_t t = 0; t < triangles; ++t) {
        const int32_t* shift = t % 2 == 0 ? even : odd;
        int32_t* d = data + 12 * t;
        for (int k = 0; k < 3; ++k) {
            d[4 * k] += shift[2 * k];
            d[4 * k + 1] += shift[2 * k + 1];
        }
    }
}

bool lightMapName(char* out, size_t capacity, const char* model, int surface, int material) {
    int n = std::snprintf(out, capacity, "%s_%d%d_lite", model, surface, material);
    return n >= 0 && static_cast<size_t>(n) < capacity;
}
