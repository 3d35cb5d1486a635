// Elements that step on a millisecond schedule, played for one second of
// clock at frame steps of 20, 50 and 100 ms: a key-frame path, an object
// animator and a water all take the same number of steps (within one), and
// the water's waves stand as after that many steps. Also the schedule
// helper's catch-up and its one-second bound.
#include "elements/element_timing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "elements/deform.h"
#include "elements/framer.h"
#include "elements/water.h"
#include "tests/elements/grid_scene.h"

namespace {

TEST(StepsDue, KeepingUpCatchingUpAndStalls) {
    struct Case {
        const char* what;
        int32_t clock, since, nextTick, interval;
        StepDue due;
        int32_t count, first, nextAfter;
    } cases[] = {
        {"not yet due", 999, 0, 1000, 20, DUE_AT_TICK, 0, 0, 1000},
        {"due at the tick, the next an interval after the frame", 1015, 0, 1000, 20, DUE_AT_TICK, 1, 1015,
         1035},
        {"at the tick is not yet due after it", 1000, 0, 1000, 20, DUE_AFTER_TICK, 0, 0, 1000},
        {"an interval late: still keeping up", 1020, 0, 1000, 20, DUE_AT_TICK, 1, 1020, 1040},
        {"more than an interval late: two steps on their ticks", 1021, 0, 1000, 20, DUE_AT_TICK, 2, 1000,
         1040},
        {"after the tick: the second tick is not yet passed", 1020, 0, 1000, 20, DUE_AFTER_TICK, 1, 1020,
         1040},
        {"five steps, schedule kept", 1099, 0, 1000, 20, DUE_AT_TICK, 5, 1000, 1100},
        {"a stall keeps the last second only", 5000, 0, 1000, 20, DUE_AT_TICK, 50, 4020, 5020},
        {"an interval above a second: one step", 9000, 0, 1000, 2000, DUE_AT_TICK, 1, 9000, 11000},
        {"no interval: one step a frame", 1200, 0, 1000, 0, DUE_AT_TICK, 1, 1200, 1200},
        {"a pause: only the ticks after the last pass", 1300, 1240, 1000, 20, DUE_AT_TICK, 3, 1240, 1300},
        {"paused past the last pass: one step", 1300, 1290, 1000, 20, DUE_AT_TICK, 1, 1300, 1320},
        {"the clock's end holds the tick", INT32_MAX, 0, INT32_MAX - 5, 20, DUE_AT_TICK, 1, INT32_MAX,
         INT32_MAX},
    };
    for (const Case& c : cases) {
        int32_t next = c.nextTick;
        const DueSteps s = stepsDue(c.clock, c.since, next, c.interval, c.due);
        EXPECT_EQ(s.count, c.count) << c.what;
        if (s.count > 0) {
            EXPECT_EQ(s.at(0), c.first) << c.what;
            EXPECT_LE(s.at(s.count - 1), c.clock) << c.what;
        }
        EXPECT_EQ(next, c.nextAfter) << c.what;
    }
}

class ElementTiming : public GridScene {
protected:
    // Object 0: a 9 x 9 grid with a water, its centre raised; object 1 on a
    // key-frame path of 1000 frames; object 2 turned by an object animator
    // one degree a step. Every one steps at 20 ms.
    void build() {
        // The engine has run a pass before the script makes its elements.
        runAnimationPass(*e);
        addGrid(0, {9});
        addGrid(1, {2});
        addGrid(2, {2});
        ASSERT_EQ(run(CATEGORY_NEW, "cWater", 0), 0);
        run(CATEGORY_WATER, "wave", 0, 9, 30, 0.02f);
        run(CATEGORY_WATER, "speed", 0, 20, 20);
        run(CATEGORY_WATER, "active", 0, 1);
        height(0, 40) = 1;
        ASSERT_EQ(run(CATEGORY_NEW, "cFramer", 1), 0);
        run(CATEGORY_FRAMER, "addkey", 0, 0);
        run(CATEGORY_FRAMER, "addkey", 0, 1000);
        run(CATEGORY_FRAMER, "position", 0, 1, 1000, 0, 0);
        run(CATEGORY_FRAMER, "speed", 0, 20);
        run(CATEGORY_FRAMER, "start", 0);
        ASSERT_EQ(run(CATEGORY_NEW, "cDeform", 2), 0);
        run(CATEGORY_DEFORM, "speed", 0, 20);
        run(CATEGORY_DEFORM, "spin", 0, 0, 1, 0);
        run(CATEGORY_DEFORM, "active", 0, 1);
    }
};

// The water's heights and the path's object after each of the first 60
// steps, stepped one frame per tick; then one second at 20, 50 and 100 ms a
// frame must stand as after 50 steps (within one).
TEST_F(ElementTiming, OneSecondCoversTheSameStepsAtAnyFrameRate) {
    build();
    std::vector<std::vector<float>> waterAfter{heights(0)};
    std::vector<float> pathAfter{e->objects[1]->position[0]};
    for (int k = 0; k < 60; ++k) {
        pass(1, 20);
        waterAfter.push_back(heights(0));
        pathAfter.push_back(e->objects[1]->position[0]);
    }
    ASSERT_GT(pathAfter[50], pathAfter[10]) << "the path moves the object";
    const int steps = 1000 / 20;
    for (int frameMs : {20, 50, 100}) {
        TearDown();
        SetUp();
        build();
        pass(1000 / frameMs, frameMs);
        const cFramer& f = *e->framers[0];
        EXPECT_LE(std::abs(f.frame - steps), 1) << "key-frame path at " << frameMs << " ms: " << f.frame;
        EXPECT_EQ(e->objects[1]->position[0], pathAfter[static_cast<size_t>(f.frame)])
            << "the object takes the pose of the last step caught up";
        EXPECT_NEAR(std::abs(e->objects[2]->rotation[1]), static_cast<float>(steps), 1.0f)
            << "object animator at " << frameMs << " ms";
        int matched = -1;
        for (int k = steps - 1; k <= steps + 1; ++k)
            if (waterAfter[static_cast<size_t>(k)] == heights(0)) matched = k;
        EXPECT_NE(matched, -1) << "the water at " << frameMs << " ms stands as after " << steps << " steps";
    }
}

}  // namespace
