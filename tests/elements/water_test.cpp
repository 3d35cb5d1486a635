// Water on a fake clock: commands through the engine's command entry, steps
// as animation passes 10 ms apart, the heights read from the grid surface.
#include "elements/water.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "core/random.h"
#include "tests/elements/grid_scene.h"

namespace {

class Water : public GridScene {
protected:
    // A water on object 0, active, with drops of `mode` (9: none).
    cWater& makeWater(int mode = 9, float height = 30, float stiffness = 0.02f) {
        EXPECT_EQ(run(CATEGORY_NEW, "cWater", 0), 0);
        run(CATEGORY_WATER, "wave", 0, static_cast<float>(mode), height, stiffness);
        run(CATEGORY_WATER, "active", 0, 1);
        return *e->waters[0];
    }
    std::set<int> raised(int slot) {
        std::set<int> r;
        for (int k = 0; k < surface(slot).vertexCount; ++k)
            if (height(slot, k) != 0) r.insert(k);
        return r;
    }
};

// One step from a single raised vertex: each interior pair pulls both ends,
// so a neighbour of the centre gets its weight twice (once from each end's
// turn); diagonals weigh 0.70710677 of the edges.
TEST_F(Water, ARaisedVertexSpreadsToItsEightNeighbours) {
    addGrid(0, {5});
    makeWater();
    height(0, 12) = 1;
    pass(1);
    const float edge = 2 * 0.02f, diagonal = 2 * 0.70710677f * 0.02f;
    for (int k : {7, 11, 13, 17}) EXPECT_FLOAT_EQ(height(0, k), edge) << k;
    for (int k : {6, 8, 16, 18}) EXPECT_FLOAT_EQ(height(0, k), diagonal) << k;
    EXPECT_FLOAT_EQ(height(0, 8) / height(0, 7), 0.70710677f);
    EXPECT_FLOAT_EQ(height(0, 12), 1 - 2 * (4 + 4 * 0.70710677f) * 0.02f - 1.0f / 5);
    EXPECT_EQ(raised(0), (std::set<int>{6, 7, 8, 11, 12, 13, 16, 17, 18}));
    const float* n = surface(0).normals + 3 * 7;
    EXPECT_LT(std::fabs(n[1]), 1.0f) << "normals follow the new heights";
    EXPECT_GT(std::fabs(n[2]), 0.01f);
}

// With stiffness 0 a drop shows as itself, pulled by height / n towards rest
// in its step. A drop falls once the clock has passed its tick: not in the
// first step (clock at the tick), in the second.
TEST_F(Water, DropsRaiseTheirShapeInsideTheGridOnly) {
    uint32_t state = 12345;
    const int randomX = nextRandom(state) % 15, randomY = nextRandom(state) % 15;
    auto row = [](int from, int to, int y) {
        std::set<int> s;
        for (int x = from; x <= to; ++x) s.insert(x + 16 * y);
        return s;
    };
    struct Case {
        const char* what;
        int mode, x, y;
        std::set<int> expected;
    } cases[] = {
        {"block", 0, 2, 3, {2 + 48, 3 + 48, 2 + 64, 3 + 64}},
        {"block at the last corner", 0, 14, 14, {14 + 224, 15 + 224, 14 + 240, 15 + 240}},
        {"row from x 3 to n - 2", 1, 3, 5, row(3, 14, 5)},
        {"single", 2, 15, 15, {255}},
        {"random block, x drawn first",
         0,
         -1,
         -1,
         {randomX + 16 * randomY, randomX + 1 + 16 * randomY, randomX + 16 * (randomY + 1),
          randomX + 1 + 16 * (randomY + 1)}},
        {"random column, fixed row", 2, -1, 7, {randomX + 16 * 7}},
        {"an unknown mode", 3, 2, 2, {}},
        {"block past the right edge", 0, 15, 2, {}},
        {"block past the bottom", 0, 2, 15, {}},
        {"row on a row past the grid", 1, 3, 16, {}},
        {"single past the grid", 2, 16, 0, {}},
        {"coordinates far past the grid", 2, 30000, 30000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e->clock = 1000;
        e->randomState = 12345;
        addGrid(0, {16});
        makeWater(c.mode, 8, 0);
        run(CATEGORY_WATER, "coord", 0, static_cast<float>(c.x), static_cast<float>(c.y));
        pass(1);
        EXPECT_EQ(raised(0), std::set<int>{}) << "no drop with the clock at its tick";
        pass(1);
        EXPECT_EQ(raised(0), c.expected);
        for (int k : c.expected) EXPECT_EQ(height(0, k), 8 - 8.0f / 16) << k;
        removeAllElements(*e);
    }
}

// n = 1: no drop can fit (nor be drawn); steps and the rewrite keep to the
// three vertices.
TEST_F(Water, AThreeVertexModel) {
    addGrid(0, {1, 3, 3, 1, false});
    cWater& w = makeWater(0);
    EXPECT_EQ(w.gridSize, 1);
    const uint32_t state = e->randomState;
    pass(6);
    EXPECT_EQ(raised(0), std::set<int>{});
    EXPECT_EQ(e->randomState, state) << "nothing drawn for a drop that cannot be made";
    run(CATEGORY_WATER, "sorttriangles", 0);
    const uint16_t* i = surface(0).materials[0].indices;
    const uint16_t expected[9] = {0, 1, 2, 0, 2, 1, 0, 0, 0};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(i[k], expected[k]) << k;
}

TEST_F(Water, CommandsSetTheirFieldsAndRefuseValuesThatAreNotNumbers) {
    struct Case {
        const char* what;
        const char* name;
        float a, b, c;
        void (*check)(const cWater&, int32_t clock);
    } cases[] = {
        {"speed reschedules both", "speed", 20, 30, 0,
         [](const cWater& w, int32_t clock) {
             EXPECT_EQ(w.stepMs, 20);
             EXPECT_EQ(w.dropMs, 30);
             EXPECT_EQ(w.nextStep, clock + 20);
             EXPECT_EQ(w.nextDrop, clock + 30);
         }},
        {"wave", "wave", 1, 5, 0.5f,
         [](const cWater& w, int32_t) {
             EXPECT_EQ(w.dropMode, 1);
             EXPECT_EQ(w.dropHeight, 5);
             EXPECT_EQ(w.stiffness, 0.5f);
         }},
        {"wave with a height that is not a number", "wave", 1, NAN, 0.5f,
         [](const cWater& w, int32_t) {
             EXPECT_EQ(w.dropMode, 0);
             EXPECT_EQ(w.dropHeight, 30);
             EXPECT_EQ(w.stiffness, 0.02f);
         }},
        {"wave with an infinite stiffness", "wave", 1, 5, INFINITY,
         [](const cWater& w, int32_t) { EXPECT_EQ(w.stiffness, 0.02f); }},
        {"coord is held in int16", "coord", 70000, -3, 0,
         [](const cWater& w, int32_t) {
             EXPECT_EQ(w.dropX, INT16_MAX);
             EXPECT_EQ(w.dropY, -3);
         }},
        {"active truncates", "active", 0.9f, 0, 0, [](const cWater& w, int32_t) { EXPECT_FALSE(w.active); }},
        {"speed is tested before wave", "wavespeed", 40, 50, 0,
         [](const cWater& w, int32_t) {
             EXPECT_EQ(w.stepMs, 40);
             EXPECT_EQ(w.dropHeight, 30);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(run(CATEGORY_NEW, "cWater", 0), 0);
        run(CATEGORY_WATER, c.name, 0, c.a, c.b, c.c);
        c.check(*e->waters[0], e->clock);
        removeAllElements(*e);
    }
}

// An inactive water or object takes no step and keeps its schedule.
TEST_F(Water, InactiveWaterOrObjectStaysStill) {
    const bool cases[][2] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0] ? "water inactive" : "object inactive");
        e->clock = 1000;
        addGrid(0, {5}).active = c[0];
        cWater& w = makeWater();
        run(CATEGORY_WATER, "active", 0, c[1]);
        height(0, 12) = 1;
        pass(3);
        EXPECT_EQ(raised(0), std::set<int>{12});
        EXPECT_EQ(w.nextStep, 1010);
        removeAllElements(*e);
    }
}

}  // namespace
