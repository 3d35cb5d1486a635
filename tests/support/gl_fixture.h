// A real Engine with its window and OpenGL context, for tests that render.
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
    TempFolder temp{"tessark-gl"};
    std::string dataFolder;  // the engine's data folder, without the trailing slash
};
