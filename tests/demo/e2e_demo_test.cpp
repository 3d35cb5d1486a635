// End to end: the demo scene of Data/ as a new user sees it with ./run. The
// engine plays a copy of the build's data folder (the committed script and
// the files the build generates) for a few seconds; the grab key saves what
// is on screen and the quit key ends it.
#include <set>
#include <string>
#include <thread>

#include "tests/demo/demo_data.h"
#include "tests/support/engine_process.h"
#include "tests/support/x_window.h"

namespace {

using Demo = EngineProcess;

TEST_F(Demo, PlaysWithoutErrorsShowsASceneOnGrabAndQuitsWithStatusZero) {
    ASSERT_TRUE(std::filesystem::exists(std::string(TESSARK_DATA_DIR) + "/script.txt"));
    copyBuildData(folder);
    start();
    unsigned long window = findWindow(pid);
    ASSERT_NE(window, 0u) << "no window";
    std::this_thread::sleep_for(std::chrono::seconds(4));
    ASSERT_EQ(waitExit(std::chrono::milliseconds(0)), -1) << "the demo plays until it is closed";

    pressKey(window, "g");
    ASSERT_TRUE(waitForFile("screen1.png", std::chrono::seconds(30))) << "no screenshot from the grab key";
    // The file is renamed into place when complete; let the engine run on.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    pressKey(window, "Escape");
    EXPECT_EQ(waitExit(std::chrono::seconds(30)), 0) << "the quit key ends the demo with status 0";

    std::string out = standardOutput();
    EXPECT_EQ(out.find("Script error"), std::string::npos) << out;
    EXPECT_EQ(out.find("unrecognized command"), std::string::npos) << out;

    // A scene, not a cleared screen: many colours over a coarse grid.
    std::set<uint32_t> colours;
    for (unsigned y = 10; y < 800; y += 20)
        for (unsigned x = 10; x < 1200; x += 20) {
            RGBQUAD c = pixelAt(1, x, y);
            colours.insert(uint32_t(c.rgbRed) << 16 | uint32_t(c.rgbGreen) << 8 | c.rgbBlue);
        }
    EXPECT_GT(colours.size(), 100u) << "the screenshot shows hardly more than one colour";
}

}  // namespace
