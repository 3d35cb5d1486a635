// A real Engine with its window and OpenGL context, for tests that render.
// The window is on the shared X display: the executable is made with
// tessark_add_test(... LABEL gl WINDOW), the only way a test gets DISPLAY.
// HeadlessGlTest (headless_gl_fixture.h) is the same engine off-screen.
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
    TempFolder temp{"tessark-gl"};
    std::string dataFolder;  // the engine's data folder, without the trailing slash
};
