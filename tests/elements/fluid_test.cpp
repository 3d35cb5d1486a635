// Fluids on a fake clock: commands through the engine's command entry,
// updates as animation passes, the heights read from the grid surface.
#include "elements/fluid.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/elements/grid_scene.h"

namespace {

class Fluid : public GridScene {
protected:
    // An active fluid on object 0.
    cFluide& makeFluid() {
        EXPECT_EQ(run(CATEGORY_NEW, "cFluide", 0), 0);
        run(CATEGORY_FLUIDE, "active", 0, 1);
        return *e->fluids[0];
    }
};

// A perturbation of 1 at the centre: the first update schedules, the second
// steps. Each neighbour accelerates by 1 x 0.004 / 0.0002 = 20 and moves by
// 20 x 0.004; the centre by -4 x 20. The perturbation itself is a vertex
// height only, so its cell starts from 0.
TEST_F(Fluid, DefaultAccelerationIsTwentyPerUnitOfLaplacian) {
    addGrid(0, {5});
    cFluide& f = makeFluid();
    for (int k = 0; k < 25; ++k) EXPECT_EQ(surface(0).normals[3 * k + 1], 1.0f) << "normals up at binding";
    run(CATEGORY_FLUIDE, "addperturb", 0, 2, 2, 1);
    EXPECT_EQ(height(0, 12), 1);
    pass(1);
    EXPECT_EQ(height(0, 12), 1) << "no step at the first update";
    pass(1);
    const float factor = 0.004f / 0.0002f;
    EXPECT_FLOAT_EQ(factor, 20);
    for (int k : {7, 11, 13, 17}) {
        EXPECT_FLOAT_EQ(f.cells[k].velocity, factor) << k;
        EXPECT_FLOAT_EQ(height(0, k), factor * 0.004f) << k;
    }
    EXPECT_FLOAT_EQ(f.cells[12].velocity, -4 * factor);
    EXPECT_FLOAT_EQ(height(0, 12), -4 * factor * 0.004f);
    for (int k : {0, 6, 8, 16, 18, 24}) EXPECT_EQ(height(0, k), 0) << k;
    EXPECT_LT(surface(0).normals[3 * 7 + 1] * surface(0).normals[3 * 7 + 1], 1.0f) << "normals recomputed";
}

TEST_F(Fluid, OutOfGridCellsAndBadWeightsAreRefused) {
    addGrid(0, {5, 27});  // two vertices past the grid: cells 25 and 26
    cFluide& f = makeFluid();
    struct Case {
        float r, c;
        bool taken;
    } cells[] = {{-1, 2, false}, {2, -1, false}, {5, 0, true},    {5, 1, true},
                 {5, 2, false},  {0, 30, false}, {NAN, 0, false}, {1, 1, true}};
    for (const Case& c : cells) {
        SCOPED_TRACE(testing::Message() << c.r << ", " << c.c);
        const std::vector<float> before = heights(0);
        run(CATEGORY_FLUIDE, "addimpulse", 0, c.r, c.c, 2, 3);
        run(CATEGORY_FLUIDE, "addperturb", 0, c.r, c.c, 4);
        int changed = 0;
        for (int k = 0; k < 27; ++k) changed += heights(0)[k] != before[k];
        EXPECT_EQ(changed, c.taken ? 1 : 0);
        if (c.taken) {
            const int k = static_cast<int>(c.r) * 5 + static_cast<int>(c.c);
            EXPECT_TRUE(f.cells[k].source);
            EXPECT_EQ(f.cells[k].amplitude, 2);
            EXPECT_EQ(f.cells[k].frequency, 3);
            EXPECT_EQ(height(0, k), 4);
        }
    }
    int sources = 0;
    for (int k = 0; k < 27; ++k) sources += f.cells[k].source;
    EXPECT_EQ(sources, 3);
    for (float w : {0.0f, -1.0f, NAN, INFINITY}) {
        run(CATEGORY_FLUIDE, "waveweight", 0, w);
        EXPECT_EQ(f.waveWeight, 0.0002f) << w;
    }
    run(CATEGORY_FLUIDE, "waveweight", 0, 0.001f);
    EXPECT_EQ(f.waveWeight, 0.001f);
}

// A source on the border is not integrated: its height is exactly its sine
// while driven, then stays where driving left it.
TEST_F(Fluid, SourcesFollowTheirSineForTheDuration) {
    addGrid(0, {5});
    cFluide& f = makeFluid();
    run(CATEGORY_FLUIDE, "addimpulse", 0, 0, 2, 3, 50);
    run(CATEGORY_FLUIDE, "duration", 0, 100);
    for (int i = 0; i < 8; ++i) {
        pass(1);
        if (i == 0) continue;
        EXPECT_FLOAT_EQ(height(0, 2), std::sin(50 * f.time) * 3) << i;
    }
    EXPECT_TRUE(f.driving);
    EXPECT_NE(height(0, 7), 0) << "the wave spreads inwards";
    pass(4);
    EXPECT_FALSE(f.driving) << "100 ms after the first update";
    const float left = height(0, 2);
    pass(5);
    EXPECT_EQ(height(0, 2), left);
    run(CATEGORY_FLUIDE, "duration", 0, 100);
    pass(2);
    EXPECT_TRUE(f.driving) << "a new period from the next update";
    EXPECT_FLOAT_EQ(height(0, 2), std::sin(50 * f.time) * 3);
}

// The phase runs with the clock: a span of 100 ms gives 10 waveTimes
// whether it comes in 10 passes or 100. "update" adds one waveTime; with a
// step interval of 0 every update is a step and adds one; a pause of the
// fluid does not count.
TEST_F(Fluid, PhaseFollowsTheClockNotThePasses) {
    struct Case {
        const char* what;
        const char* command;
        float value;
        int inactivePasses, passes, ms;
        float time;
    } cases[] = {
        {"10 passes of 10 ms", "", 0, 0, 10, 10, 0.04f},
        {"100 passes of 1 ms", "", 0, 0, 100, 1, 0.04f},
        {"3 passes of 33 ms", "", 0, 0, 3, 33, 0.0396f},
        {"a step interval of 20 ms", "speed", 20, 0, 10, 10, 0.02f},
        {"a step interval of 0: one per update", "speed", 0, 0, 7, 3, 0.028f},
        {"a waveTime of 0.01", "wavetime", 0.01f, 0, 10, 10, 0.1f},
        {"update, then 100 ms", "update", 0, 0, 10, 10, 0.044f},
        {"paused for 50 ms, then 100 ms", "", 0, 5, 10, 10, 0.04f},
    };
    float tenByTen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e->clock = 1000;
        addGrid(0, {5});
        cFluide& f = makeFluid();
        run(CATEGORY_FLUIDE, "addimpulse", 0, 2, 2, 1, 1);
        if (*c.command) run(CATEGORY_FLUIDE, c.command, 0, c.value);
        run(CATEGORY_FLUIDE, "active", 0, 0);
        pass(c.inactivePasses);
        run(CATEGORY_FLUIDE, "active", 0, 1);
        pass(c.passes, c.ms);
        EXPECT_FLOAT_EQ(f.time, c.time);
        if (c.passes * c.ms == 100 && !*c.command) {
            if (tenByTen == 0) tenByTen = f.time;
            EXPECT_EQ(f.time, tenByTen) << "the same phase to the last bit";
        }
        removeAllElements(*e);
    }
}

}  // namespace
