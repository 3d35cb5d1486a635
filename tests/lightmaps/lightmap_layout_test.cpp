// Light-map arithmetic: sample counts and order, sample colours, the atlas
// layout and light-map names.
#include "lightmaps/lightmap_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(LightMapSamples, EachDepthYieldsFourToTheDepthLessOneSamplesAndBadDepthsAreClamped) {
    const struct {
        int32_t depth;
        int64_t samples;
    } cases[] = {{1, 3}, {2, 15}, {3, 63}, {4, 255}, {0, 3}, {-5, 3}, {99, 255}, {INT32_MIN, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(samplesPerTriangle(c.depth), c.samples) << c.depth;
        EXPECT_GE(sampleSlotsPerTriangle(c.depth), c.samples + 1) << c.depth;
        int64_t walked = 0;
        forEachSamplePoint({{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, c.depth,
                           [&](const SamplePoint&) { ++walked; });
        EXPECT_EQ(walked, c.samples) << c.depth;
    }
}

// The k-th sample taken must land on the k-th corner painted: walk a
// triangle whose midpoints are whole pixels both ways and compare.
TEST(LightMapSamples, PaintingVisitsTheCornersInTheOrderTheSamplesWereTaken) {
    std::vector<std::pair<int, int>> sampled, painted;
    forEachSamplePoint({{0, 0, 5}}, {{64, 0, 5}}, {{0, 64, 5}}, 3, [&](const SamplePoint& p) {
        sampled.emplace_back(static_cast<int>(p.v[0]), static_cast<int>(p.v[1]));
    });
    forEachPaintPoint({0, 0}, {64, 0}, {0, 64}, 3,
                      [&](const PaintPoint& p) { painted.emplace_back(p.x, p.y); });
    ASSERT_EQ(sampled.size(), 63u);
    EXPECT_EQ(sampled, painted);
    // Corners first, then the first sub-triangle (corner 0 and two midpoints).
    using Points = std::vector<std::pair<int, int>>;
    const Points start = {{0, 0}, {64, 0}, {0, 64}, {0, 0}, {32, 0}, {0, 32}};
    EXPECT_EQ(Points(sampled.begin(), sampled.begin() + 6), start);
}

TEST(LightMapSamples, AveragesAreAmplifiedAboveTheDarkLevelAndHeldTo0To255) {
    const struct {
        std::vector<uint8_t> pixels;
        int32_t darkLevel;
        float litPower;
        uint8_t expected[3];
    } cases[] = {
        {{1, 1, 1}, 1, 4.0f, {1, 1, 1}},                         // at the dark level: unamplified
        {{2, 1, 1}, 1, 4.0f, {8, 4, 4}},                         // one channel above: all three amplified
        {{0, 0, 0, 3, 3, 3}, 1, 4.0f, {6, 6, 6}},                // averaged (1.5) before the gain
        {{100, 10, 0}, 1, 4.0f, {255, 40, 0}},                   // held to 255
        {{200, 200, 200}, 1, -1.0f, {0, 0, 0}},                  // negative gain: 0
        {{9, 9, 9}, 10, 4.0f, {9, 9, 9}},                        // a higher dark level keeps it
        {{255, 255, 255, 0, 0, 0}, 300, 4.0f, {127, 127, 127}},  // truncated
    };
    for (const auto& c : cases) {
        uint8_t out[3] = {7, 7, 7};
        averageSample(c.pixels.data(), c.pixels.size() / 3, c.darkLevel, c.litPower, out);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(out[k], c.expected[k]) << int(c.pixels[0]) << " channel " << k;
    }
}

// The cell count of the first layout, as the layout's own rule gives it.
int32_t firstCells(int64_t t) {
    float s = static_cast<float>(std::sqrt((t + 1) * 0.5));
    float half = s * 0.5f;
    return static_cast<int32_t>(half != std::trunc(half) ? s + 1 : s);
}

std::vector<int32_t> layout(int64_t t, int32_t size, int32_t cells) {
    std::vector<int32_t> data(12 * t, -99);
    layoutAtlas(data.data(), t, size, cells);
    return data;
}

TEST(LightMapAtlas, KnownLayoutsKeepTheirCellsAndCorners) {
    const struct {
        int64_t triangles;
        int32_t size, cells;
    } cases[] = {{1, 256, 2}, {2, 256, 2}, {4, 256, 2}, {8, 256, 3}, {7, 256, 3}, {5, 256, 3}, {3, 16, 2}};
    for (const auto& c : cases) EXPECT_EQ(atlasCells(c.triangles, c.size), c.cells) << c.triangles;
    // Four triangles at 256: two rows of one cell 128 wide; the second row's
    // corners reach 257 before the shrink.
    const std::vector<int32_t> four = layout(4, 256, 2);
    const int32_t expected[3][6] = {
        {0, 129, 129, 129, 0, 0}, {129, 1, 1, 1, 129, 129}, {0, 257, 129, 257, 0, 128}};
    for (int t = 0; t < 3; ++t)
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(four[12 * t + 4 * k], expected[t][2 * k]) << t << " " << k;
            EXPECT_EQ(four[12 * t + 4 * k + 1], expected[t][2 * k + 1]) << t << " " << k;
            EXPECT_EQ(four[12 * t + 4 * k + 2], 0);
            EXPECT_EQ(four[12 * t + 4 * k + 3], 256);
        }
}

// Every corner lies inside the image once shrunk, for every count of
// triangles up to 5000; a layout whose rows fit as first computed is kept.
TEST(LightMapAtlas, EveryShrunkCornerLiesInsideTheImage) {
    for (int32_t size : {16, 64, 256, 2048}) {
        for (int64_t t = 1; t <= 5000; ++t) {
            const int32_t cells = atlasCells(t, size);
            if (cells == 0) {
                // Refused only when even 2-pixel cells run past the top.
                std::vector<int32_t> smallest = layout(t, size, size / 2);
                shrinkAtlas(smallest.data(), t);
                int32_t top = 0;
                for (int64_t i = 0; i < 3 * t; ++i) top = std::max(top, smallest[4 * i + 1]);
                EXPECT_GT(top, size) << "refused a layout that fits: T " << t << " L " << size;
                continue;
            }
            ASSERT_GE(size / cells, 2) << t << " " << size;
            std::vector<int32_t> data = layout(t, size, cells);
            shrinkAtlas(data.data(), t);
            bool inside = true;
            for (int64_t i = 0; i < 3 * t && inside; ++i) {
                const int32_t x = data[4 * i], y = data[4 * i + 1];
                inside = x >= 0 && x <= size && y >= 0 && y <= size;
            }
            ASSERT_TRUE(inside) << "T " << t << " L " << size << " cells " << cells;
            const int32_t first = firstCells(t);
            if (first < cells) {
                // The first layout would have overflowed: check it did.
                std::vector<int32_t> original = layout(t, size, first);
                shrinkAtlas(original.data(), t);
                int32_t top = 0;
                for (int64_t i = 0; i < 3 * t; ++i) top = std::max(top, original[4 * i + 1]);
                EXPECT_GT(top, size) << "cells raised though the first layout fit: T " << t << " L " << size;
            } else {
                EXPECT_EQ(cells, first) << t << " " << size;
            }
        }
    }
}

// No two cells (pairs of triangles) share a pixel: each cell's box of shrunk
// corners is marked in a grid of the image.
TEST(LightMapAtlas, CellsAreDisjoint) {
    for (int32_t size : {16, 64, 256, 2048})
        for (int64_t t : {1, 2, 3, 4, 5, 7, 8, 9, 31, 32, 33, 100, 255, 1000, 4999, 5000}) {
            const int32_t cells = atlasCells(t, size);
            if (cells == 0) continue;
            std::vector<int32_t> data = layout(t, size, cells);
            shrinkAtlas(data.data(), t);
            std::vector<uint8_t> grid(static_cast<size_t>(size) * size, 0);
            bool disjoint = true;
            for (int64_t pair = 0; 2 * pair < t && disjoint; ++pair) {
                int32_t x0 = size, y0 = size, x1 = 0, y1 = 0;
                for (int64_t i = 6 * pair; i < std::min<int64_t>(6 * pair + 6, 3 * t); ++i) {
                    x0 = std::min(x0, data[4 * i]), x1 = std::max(x1, data[4 * i]);
                    y0 = std::min(y0, data[4 * i + 1]), y1 = std::max(y1, data[4 * i + 1]);
                }
                for (int32_t y = y0; y < y1 && disjoint; ++y)
                    for (int32_t x = x0; x < x1 && disjoint; ++x)
                        disjoint = grid[size_t(y) * size + x]++ == 0;
            }
            EXPECT_TRUE(disjoint) << "T " << t << " L " << size;
        }
}

TEST(LightMapAtlas, CellsUnderTwoPixelsGetNoLightMap) {
    EXPECT_EQ(atlasCells(5000, 16), 0);
    EXPECT_EQ(atlasCells(0, 256), 0);
    EXPECT_GT(atlasCells(5000, 2048), 0);
}

TEST(LightMapNames, SurfaceAndMaterialNumbersRunTogetherAndOverlongNamesAreRefused) {
    char a[lightMapNameCapacity], b[lightMapNameCapacity];
    ASSERT_TRUE(lightMapName(a, sizeof a, "room", 1, 12));
    ASSERT_TRUE(lightMapName(b, sizeof b, "room", 11, 2));
    EXPECT_STREQ(a, "room_112_lite");
    EXPECT_STREQ(a, b);
    const std::string fits(lightMapNameCapacity - 1 - std::string("_00_lite").size(), 'm');
    EXPECT_TRUE(lightMapName(a, sizeof a, fits.c_str(), 0, 0));
    EXPECT_EQ(std::string(a), fits + "_00_lite");
    EXPECT_FALSE(lightMapName(a, sizeof a, (fits + "m").c_str(), 0, 0));
}

}  // namespace
