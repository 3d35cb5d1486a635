// Frame statistics and pacing on a fake clock.
#include "engine/frame.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/engine.h"

namespace {

// Ends frames at the given clock values, like frameEnd does after a swap.
void endFramesAt(Engine& e, std::initializer_list<int32_t> clocks) {
    // The clock is set before either call because the frame rate period and the delay are both
    // worked out from it.
    for (int32_t c : clocks) {
        e.clock = c;
        updateFrameStatistics(e);
        adaptFrameDelay(e);
    }
}

TEST(Pacing, HighTargetKeepsDelayZeroAndLeavesLastFrameTime) {
    for (int target : {100, 1000}) {
        auto e = std::make_unique<Engine>();
        e->wantFps = target;
        // The 7 and the 5 are marks: the delay must be reset to 0 at a high target, while the last
        // frame time must not be touched at all.
        e->frameDelay = 7;
        e->lastFrameTime = 5;
        endFramesAt(*e, {10, 11, 12});
        EXPECT_EQ(e->frameDelay, 0) << target;
        EXPECT_EQ(e->lastFrameTime, 5) << target;
    }
}

TEST(Pacing, DelayFollowsRateOneMillisecondPerFrame) {
    struct Case {
        const char* what;
        int32_t startDelay;
        int32_t step;  // ms between frames
        int frames;
        int32_t expectedDelay;
    };
    const Case cases[] = {
        {"fast frames (100/s) grow the delay", 0, 10, 5, 5},
        {"slow frames (20/s) shrink it", 4, 50, 3, 1},
        {"never below zero", 1, 50, 4, 0},
        {"exactly the target (1000/33 = 30) keeps it", 3, 33, 4, 3},
        {"same millisecond counts as slow", 2, 0, 1, 1},
    };
    // For the slow row, 50 ms between frames is 20 a second, below the target of 30, so three
    // frames take the delay from 4 to 1.
    for (const Case& c : cases) {
        auto e = std::make_unique<Engine>();
        e->wantFps = 30;
        e->frameDelay = c.startDelay;
        e->lastFrameTime = 1000;
        int32_t clock = 1000;
        for (int i = 0; i < c.frames; ++i) {
            clock += c.step;
            endFramesAt(*e, {clock});
            EXPECT_EQ(e->lastFrameTime, clock) << c.what;
        }
        EXPECT_EQ(e->frameDelay, c.expectedDelay) << c.what;
    }
}

TEST(Pacing, GateHoldsUntilDelayHasPassed) {
    Engine e;
    e.lastFrameTime = 100;
    e.frameDelay = 20;
    // The frame is due at 100 + 20 = 120, so 119 is still held and 120 itself is let through.
    e.clock = 119;
    EXPECT_TRUE(pacingHoldsFrame(e));
    e.clock = 120;
    EXPECT_FALSE(pacingHoldsFrame(e));
}

TEST(FrameStatistics, FpsIsOneLessThanFramesEndedInThePeriod) {
    Engine e;
    // The first frame closes the period that started at fpsTime 0.
    endFramesAt(e, {1500});
    EXPECT_EQ(e.fps, 0);
    EXPECT_EQ(e.fpsTime, 1500);
    // 30 more frames within the next second, then one that closes it.
    for (int i = 1; i <= 30; ++i) endFramesAt(e, {1500 + i * 30});
    // The thirtieth frame ends at 1500 + 900 = 2400, inside the period. The one at 2501 is the
    // thirty-first and closes it, which gives 31 - 1 = 30.
    EXPECT_EQ(e.fps, 0) << "no sample before clock passes fpsTime + 1000";
    endFramesAt(e, {2501});
    EXPECT_EQ(e.fps, 30);
    EXPECT_EQ(e.frameCount, 0);
    EXPECT_EQ(e.fpsTime, 2501);
}

TEST(FrameStatistics, ClockExactlyOneSecondLaterDoesNotCloseThePeriod) {
    Engine e;
    e.fpsTime = 1000;
    // 2000 is not past 1000 + 1000, so the frame is counted but the period stays open.
    endFramesAt(e, {2000});
    EXPECT_EQ(e.frameCount, 1);
    EXPECT_EQ(e.fpsTime, 1000);
}

}  // namespace
