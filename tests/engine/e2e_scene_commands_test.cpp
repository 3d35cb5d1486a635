// End to end: scene commands of scripts played by the real binary; the test
// reads the pixels of the screenshots they leave.
#include <fstream>

#include "tests/support/engine_process.h"

namespace {

class ScriptRun : public EngineProcess {
protected:
    ScriptRun() { reproducible = true; }
};

TEST_F(ScriptRun, BackgroundColourIsSavedAndFilesAreNeverOverwritten) {
    ASSERT_EQ(play("scene color(0, 1, 0);\nscene save;\nscene stop;\n"), 0);
    RGBQUAD c = centre(1);
    EXPECT_EQ(c.rgbRed, 0);
    EXPECT_EQ(c.rgbGreen, 255);
    EXPECT_EQ(c.rgbBlue, 0);
    ASSERT_EQ(play("scene color(0, 0, 1);\nscene save;\nscene stop;\n"), 0);
    EXPECT_EQ(centre(1).rgbGreen, 255) << "the first screenshot is kept";
    EXPECT_EQ(centre(2).rgbBlue, 255);
}

TEST_F(ScriptRun, ScreenshotShowsTheSceneAsItStoodWhenSaveRan) {
    // The red background arrives in the same drain as the save, after it.
    ASSERT_EQ(play("scene color(0, 0, 1);\n"
                   "sleep 200;\n"
                   "scene save;\n"
                   "scene color(1, 0, 0);\n"
                   "sleep 200;\n"
                   "scene save;\n"
                   "scene stop;\n"),
              0);
    RGBQUAD first = centre(1);
    EXPECT_EQ(first.rgbBlue, 255);
    EXPECT_EQ(first.rgbRed, 0);
    RGBQUAD second = centre(2);
    EXPECT_EQ(second.rgbRed, 255) << "a save followed by stop in the same drain still saves";
    EXPECT_EQ(second.rgbBlue, 0);
}

// A white quad halfway through the fog range shows half white, half fog
// colour; the background outside it is the fog colour.
TEST_F(ScriptRun, FogBlendsAnObjectWithTheBackground) {
    std::ofstream(folder + "quad.obj") << "v -5 -5 0\nv 5 -5 0\nv 5 5 0\nv -5 5 0\nf 1 2 3\nf 1 3 4\n";
    ASSERT_EQ(play("q = load(\"quad\");\n"
                   "object q diffuse(1, 1, 1);\n"
                   "object q active(1);\n"
                   "object q position(0, 0, 15);\n"
                   "scene color(0, 0, 1);\n"
                   "scene fogrange(10, 20);\n"
                   "sleep 200;\n"
                   "scene save;\n"
                   "scene stop;\n"),
              0);
    RGBQUAD inside = centre(1);
    EXPECT_NEAR(inside.rgbRed, 128, 3);
    EXPECT_NEAR(inside.rgbGreen, 128, 3);
    EXPECT_NEAR(inside.rgbBlue, 255, 3);
    RGBQUAD outside = pixelAt(1, 20, 20);
    EXPECT_EQ(outside.rgbRed, 0);
    EXPECT_EQ(outside.rgbBlue, 255);
}

TEST_F(ScriptRun, FadeCoversTheFrameWithItsAlpha) {
    ASSERT_EQ(play("scene color(0, 0, 0);\n"
                   "scene fade(1, 1, 1, 0.5, 0);\n"
                   "sleep 100;\n"
                   "scene save;\n"
                   "sleep 100;\n"
                   "scene stop;\n"),
              0);
    RGBQUAD c = centre(1);
    EXPECT_NEAR(c.rgbRed, 128, 2);
    EXPECT_NEAR(c.rgbBlue, 128, 2);
}

}  // namespace
