// A real Engine with its window and OpenGL context, for tests that render.
// The window is on the shared X display: the executable is made with
// tessark_add_test(... LABEL gl WINDOW), the only way a test gets DISPLAY.
// HeadlessGlTest (headless_gl_fixture.h) is the same engine off-screen.
// Every test runs with the frame-end GL state check on and fails when a
// frame end found the state different from the engine's baseline or the
// state differs at the end of the test, naming the pass that changed it.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "core/engine.h"
#include "engine/main_loop.h"
#include "tests/support/temp_folder.h"

class GlEngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    Engine& e() { return *engine; }
    // RGB of one pixel of the back buffer, window coordinates from the bottom.
    void readPixel(int x, int y, unsigned char rgb[3]);
    bool headless = false;  // an off-screen surface instead of the window
    // The end-of-test check: empty when no frame end found the GL state
    // different from the baseline and it equals the baseline now; else the
    // report, with the pass that changed the state last.
    std::string glStateFault() const;
    // Set by a test that leaves the GL state changed on purpose.
    bool changesGlState = false;
    TempFolder temp{"tessark-gl"};
    std::string dataFolder;  // the engine's data folder, without the trailing slash
};
