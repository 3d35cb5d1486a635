// The frame pipeline on a real context with a fake clock.
#include <GL/gl.h>

#include <fstream>

#include "engine/frame.h"
#include "engine/script_runner.h"
#include "models/object.h"
#include "tests/support/headless_gl_fixture.h"

namespace {

using GlFrame = HeadlessGlTest;

// Runs one pass of the main loop's mono branch at the given clock.
bool pass(Engine& e, int32_t clock) {
    // A false return means that no frame was begun, because it was held back or the engine is
    // stopped, so the draw and end steps must be left out.
    if (!frameBeginAt(e, clock)) return false;
    frameDraw();
    frameEnd();
    return true;
}

TEST_F(GlFrame, HeldBackPassStillAnimatesButDrawsNothing) {
    e().wantFps = 30;
    e().lastFrameTime = 1000;
    e().frameDelay = 20;
    // The 99 is a mark: reading 0 afterwards proves that even a held-back pass resets the counter.
    e().trianglesDrawn = 99;
    int passes = e().animationPasses;
    int frames = e().framesRendered;
    EXPECT_FALSE(pass(e(), 1010));
    EXPECT_EQ(e().clock, 1010);
    EXPECT_EQ(e().trianglesDrawn, 0);
    EXPECT_EQ(e().animationPasses, passes + 1);
    EXPECT_EQ(e().framesRendered, frames);
    EXPECT_TRUE(pass(e(), 1020)) << "due once lastFrameTime + frameDelay is reached";
    EXPECT_EQ(e().animationPasses, passes + 2);
    EXPECT_EQ(e().framesRendered, frames + 1);
    EXPECT_EQ(e().lastFrameTime, 1020);
}

TEST_F(GlFrame, HeldBackPassStillDrainsTheRing) {
    {
        std::ofstream script(dataFolder + "/script.txt");
        script << "scene geometry(3);\n";
    }
    ASSERT_NE(startScriptRunner(e()), nullptr);
    e().wantFps = 30;
    // The clock gets no further than 1000 + 300 * 11 = 4300, far short of this delay, so no pass
    // can become due.
    e().frameDelay = 1000000;  // hold back every pass
    e().lastFrameTime = 0;
    int32_t clock = 1000;
    // The loop ends as soon as the command's effect shows. The limit of 300 passes turns a command
    // that is not executed into a failure instead of an endless loop.
    for (int i = 0; i < 300 && e().debugView != 3; ++i) {
        EXPECT_FALSE(frameBeginAt(e(), clock += 11));
    }
    EXPECT_EQ(e().debugView, 3) << "the command was executed while no frame was drawn";
    EXPECT_EQ(e().framesRendered, 0);
}

TEST_F(GlFrame, PacedFramesMoveTheDelayBothWays) {
    e().wantFps = 30;
    int32_t clock = 10000;
    e().lastFrameTime = clock;
    // Frames every 10 ms come faster than 30/s: the delay grows 1 ms a frame...
    for (int i = 1; i <= 5; ++i) {
        // The delay grows to 5 ms at most here, less than the 10 ms step, so each pass is due and
        // the assertion below holds.
        clock += 10;
        ASSERT_TRUE(pass(e(), clock));
        EXPECT_EQ(e().frameDelay, i);
    }
    // ...and every 100 ms slower: it shrinks to 0 and stays there.
    for (int expected : {4, 3, 2, 1, 0, 0}) {
        clock += 100;
        ASSERT_TRUE(pass(e(), clock));
        EXPECT_EQ(e().frameDelay, expected);
    }
}

TEST_F(GlFrame, NoPacingAtTheDefaultTarget) {
    // Ten frames 1 ms apart are all drawn, which any delay above 1 ms would prevent.
    for (int32_t c = 5000; c < 5010; ++c) ASSERT_TRUE(pass(e(), c));
    EXPECT_EQ(e().frameDelay, 0);
}

TEST_F(GlFrame, StoppedEngineRendersNothing) {
    e().running = false;
    int passes = e().animationPasses;
    EXPECT_FALSE(frameBeginAt(e(), 100));
    // The pass count is unchanged, so a stopped engine does not even animate, unlike a pass held
    // back by pacing.
    EXPECT_EQ(e().animationPasses, passes);
    e().running = true;
}

TEST_F(GlFrame, FrameBeginClearsToTheBackgroundColour) {
    glClearColor(0.0f, 1.0f, 0.0f, 0.0f);
    ASSERT_TRUE(frameBeginAt(e(), 100));
    unsigned char rgb[3];
    // The pixel is read between the begin and the draw step, so it shows the clear alone. The
    // frame is still finished afterwards.
    readPixel(600, 400, rgb);
    EXPECT_EQ(rgb[0], 0);
    EXPECT_EQ(rgb[1], 255);
    EXPECT_EQ(rgb[2], 0);
    frameDraw();
    frameEnd();
}

TEST_F(GlFrame, FrameEndClearsObjectUpdateFlags) {
    auto* o = new cObject;
    e().objects[0] = o;
    e().objectCount = 1;
    // The object sits in slot 0 and the count of 1 covers it, so the frame end reaches it.
    ASSERT_TRUE(pass(e(), 100));
    EXPECT_FALSE(o->update);
}

}  // namespace
