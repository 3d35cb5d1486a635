// Fade timing on a fake clock.
#include "engine/fade.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/engine.h"

namespace {

TEST(Fade, StepsComeAtOnceThenMoreThan20MsApartAndEndOutsideTheOpenRange) {
    auto e = std::make_unique<Engine>();
    fadeCommand(*e, 1, 0, 0, 0.0f, 0.25f);
    ASSERT_TRUE(e->fadeActive);
    EXPECT_EQ(e->fadeNextStep, 0);
    struct Step {
        int32_t clock;
        float alpha;
        bool active;
    } steps[] = {
        {5000, 0.25f, true},  // first step at once
        {5010, 0.25f, true},  // not before fadeNextStep + 10 = 5020
        {5020, 0.25f, true}, {5021, 0.5f, true},  {5041, 0.5f, true},
        {5042, 0.75f, true}, {5100, 1.0f, false},  // reaching 1 ends the fade
    };
    for (const Step& s : steps) {
        e->clock = s.clock;
        advanceFade(*e);
        EXPECT_FLOAT_EQ(e->fadeColor[3], s.alpha) << s.clock;
        EXPECT_EQ(e->fadeActive, s.active) << s.clock;
    }
}

TEST(Fade, ASecondCommandWhileRunningKeepsTheFirst) {
    auto e = std::make_unique<Engine>();
    fadeCommand(*e, 1, 0, 0, 0.5f, -0.1f);
    e->fadeActive = true;
    e->fadeColor[3] = 0.5f;
    // A running fade is drawn, not restarted: without a context drawing is a
    // no-op, but the colour and step must stay those of the first fade.
    e->fadeNextStep = 1 << 30;
    fadeCommand(*e, 0, 1, 0, 0.9f, 0.3f);
    EXPECT_FLOAT_EQ(e->fadeColor[0], 1);
    EXPECT_FLOAT_EQ(e->fadeStep, -0.1f);
}

TEST(Fade, StepZeroNeverEndsUnlessItStartsOutsideTheRange) {
    for (float start : {0.5f, 0.0f, 1.0f, -0.2f}) {
        auto e = std::make_unique<Engine>();
        fadeCommand(*e, 0, 0, 0, start, 0.0f);
        for (int32_t c = 100; c < 2000; c += 50) {
            e->clock = c;
            advanceFade(*e);
        }
        bool inside = start > 0.0f && start < 1.0f;
        EXPECT_EQ(e->fadeActive, inside) << start;
    }
}

}  // namespace
