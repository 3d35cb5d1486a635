// The profiler's figures from frames fed by hand: the last second's mean
// forgets older frames, the run's mean and 95th percentile cover them all.
#include "engine/frame_profile.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/engine.h"
#include "engine/frame_passes.h"

namespace {

struct Profile : ::testing::Test {
    void SetUp() override {
        e = std::make_unique<Engine>();
        e->timerQueries = false;
        ASSERT_NE(createFrameProfile(*e), nullptr);
    }
    void TearDown() override { deleteFrameProfile(*e); }
    // One frame at `clock` whose row 0 took `ms`.
    void feed(int32_t clock, double ms) {
        FrameProfile& p = *e->profile;
        profileFrameBegin(p);
        p.cpuMs[0] = ms;
        profileFrameEnd(p, clock);
    }
    std::unique_ptr<Engine> e;
};

TEST_F(Profile, RowsAreThePassTable) {
    int count = 0;
    const FramePass* passes = framePasses(&count);
    EXPECT_EQ(e->profile->rows, passes);
    EXPECT_EQ(e->profile->rowCount, count);
}

TEST_F(Profile, RecentMeanCoversOneSecondAndTheRunKeepsEveryFrame) {
    // 100 frames of 1 ms to 100 ms, 20 ms of clock apart.
    for (int k = 1; k <= 100; ++k) feed(1000 + 20 * k, k);
    const FrameProfile& p = *e->profile;
    EXPECT_EQ(p.runFrames, 100);
    EXPECT_DOUBLE_EQ(profileRunMean(p, 0), 50.5);
    EXPECT_DOUBLE_EQ(profileRunPercentile95(p, 0), 95.0);
    // The last second before clock 3000: frames at 2000 .. 3000, 50 to 100 ms.
    EXPECT_DOUBLE_EQ(profileRecentMean(p, 0, 3000), 75.0);
    EXPECT_DOUBLE_EQ(profileRecentMean(p, 1, 3000), 0.0) << "a row that took nothing";
    EXPECT_DOUBLE_EQ(profileRecentMean(p, 0, 10000), 0.0) << "nothing in the last second";
}

TEST_F(Profile, PassesOutsideAFrameOrInsideAnotherAreNotCounted) {
    FrameProfile& p = *e->profile;
    static int runs = 0;
    static FrameProfile* outer = nullptr;
    static Engine* engineOf = nullptr;
    outer = &p;
    engineOf = e.get();
    const FramePass inner{"inner", STAGE_VIEWS, [](Engine&) { ++runs; }};
    const FramePass wrapping{"outer", STAGE_VIEWS, [](Engine&) {
                                 ++runs;
                                 const FramePass nested{"inner", STAGE_VIEWS, [](Engine&) { ++runs; }};
                                 profilePass(*engineOf, *outer, 1, nested);
                             }};
    profilePass(*e, p, 1, inner);
    EXPECT_EQ(p.cpuMs[1], 0.0) << "outside a frame";
    profileFrameBegin(p);
    profilePass(*e, p, 0, wrapping);
    EXPECT_GT(p.cpuMs[0], 0.0);
    EXPECT_EQ(p.cpuMs[1], 0.0) << "the nested pass counts to the outer one";
    EXPECT_EQ(runs, 3);
    profileFrameEnd(p, 100);
}

}  // namespace
