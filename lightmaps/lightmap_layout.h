// The arithmetic of light maps, apart from OpenGL: how many samples a
// triangle yields and in which order its points are visited, how a sample's
// pixels become one colour, how a material's triangles are laid out in the
// square image (the atlas) and pulled back for use as texture coordinates,
// and the names of light-map files.
//
// Sampling and painting walk a triangle the same way: its three corners,
// then, while depth remains, the four triangles between its corners and the
// midpoints of its edges. Both go through visitSubTriangles, so the n-th
// sample taken is the n-th corner painted.
#pragma once
#include <cstddef>
#include <cstdint>

// Bounds of the baker's settings: subdivision depth, and the edges of the
// light-map images and of the sample views.
constexpr int32_t minPolyDiv = 1, maxPolyDiv = 4;
constexpr int32_t minMapSize = 16, maxMapSize = 2048;
// Light maps are numbered 1..254; number 0 and those above stay unused.
constexpr int32_t lightMapLimit = 255;
// Length of the light-map name buffers, terminator included.
constexpr size_t lightMapNameCapacity = 255;

inline int32_t clampPolyDiv(int32_t n) {
    return n < minPolyDiv ? minPolyDiv : n > maxPolyDiv ? maxPolyDiv : n;
}
inline int32_t clampMapSize(int32_t n) {
    return n < minMapSize ? minMapSize : n > maxMapSize ? maxMapSize : n;
}

// Samples one triangle yields at depth d: 4^d - 1 (3 corners at depth 1).
int64_t samplesPerTriangle(int32_t depth);
// trunc(4^depth): the samples slots reserved per triangle.
int64_t sampleSlotsPerTriangle(int32_t depth);

// Calls visit(a, b, c) for each triangle of the walk over (a, b, c) at
// `depth` (at least 1), in order; mid(p, q) gives the midpoint of an edge.
template <typename Point, typename Mid, typename Visit>
void visitSubTriangles(const Point& a, const Point& b, const Point& c, int32_t depth, Mid mid, Visit visit) {
    visit(a, b, c);
    if (--depth < 1) return;
    const Point ab = mid(a, b), ac = mid(a, c), bc = mid(b, c);
    visitSubTriangles(a, ab, ac, depth, mid, visit);
    visitSubTriangles(b, bc, ab, depth, mid, visit);
    visitSubTriangles(c, ac, bc, depth, mid, visit);
    visitSubTriangles(ab, bc, ac, depth, mid, visit);
}

// A point of a sample (world space) and of the painting (light-map pixels).
struct SamplePoint {
    float v[3];
};
struct PaintPoint {
    int32_t x, y;
};

// Calls visit(point) for each sample of the triangle (a, b, c) at `depth`,
// in the order the samples are taken; midpoints are exact halves.
template <typename Visit>
void forEachSamplePoint(const SamplePoint& a, const SamplePoint& b, const SamplePoint& c, int32_t depth,
                        Visit visit) {
    auto mid = [](const SamplePoint& p, const SamplePoint& q) {
        return SamplePoint{{(p.v[0] + q.v[0]) / 2, (p.v[1] + q.v[1]) / 2, (p.v[2] + q.v[2]) / 2}};
    };
    visitSubTriangles(a, b, c, clampPolyDiv(depth), mid,
                      [&](const SamplePoint& p, const SamplePoint& q, const SamplePoint& r) {
                          visit(p);
                          visit(q);
                          visit(r);
                      });
}
// The same walk over light-map pixels, with midpoints truncated: the
// corner painted k-th gets sample k.
template <typename Visit>
void forEachPaintPoint(const PaintPoint& a, const PaintPoint& b, const PaintPoint& c, int32_t depth,
                       Visit visit) {
    auto mid = [](const PaintPoint& p, const PaintPoint& q) {
        return PaintPoint{(p.x + q.x) / 2, (p.y + q.y) / 2};
    };
    visitSubTriangles(a, b, c, clampPolyDiv(depth), mid,
                      [&](const PaintPoint& p, const PaintPoint& q, const PaintPoint& r) {
                          visit(p);
                          visit(q);
                          visit(r);
                      });
}

// The colour of one sample from `count` RGB pixels: each channel averaged;
// when any average lies above darkLevel all three are multiplied by litPower;
// then each is held to 0..255 and truncated.
void averageSample(const uint8_t* pixels, size_t count, int32_t darkLevel, float litPower, uint8_t out[3]);

// Cells per row and column of the atlas of `triangles` triangles in an image
// of edge `size`: the first layout's count, raised until every row lies in
// the image. 0 when the cells would be narrower than 2 pixels (no light map).
int32_t atlasCells(int64_t triangles, int32_t size);
// Writes the atlas layout, 12 int32 per triangle: corners (x, y, 0, size).
void layoutAtlas(int32_t* data, int64_t triangles, int32_t size, int32_t cells);
// Pulls each triangle's corners one pixel inwards, for use as texture
// coordinates of the painted image.
void shrinkAtlas(int32_t* data, int64_t triangles);

// "<model>_<surface><material>_lite" into out; false when it does not fit.
bool lightMapName(char* out, size_t capacity, const char* model, int surface, int material);

// a * b into *out; false when it overflows size_t.
inline bool multiplySize(size_t a, size_t b, size_t* out) { return !__builtin_mul_overflow(a, b, out); }
