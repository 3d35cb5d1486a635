// End to end: scripts that act through the real binary and leave
// screenshots; the test reads the pixels of the PNG files.
#include "tests/support/engine_process.h"

namespace {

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

TEST_F(ScriptRun, RegistryResultsReachTheScript) {
    // Each channel shows one answer: red the camera status, green a texture
    // load's slot, blue the result of a delete.
    FIBITMAP* dib = FreeImage_Allocate(64, 64, 24);
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, dib, (folder + "stone.png").c_str(), 0));
    FreeImage_Unload(dib);
    ASSERT_EQ(play("scene position(10, 20, 30);\n"
                   "x = status cCamPX(0);\n"
                   "t = load(\"stone\");\n"
                   "t2 = load(\"stone\");\n"
                   "d = delete cObject(3);\n"
                   "r = 0; g = 0; b = 0;\n"
                   "if (x == -10) r = 1;\n"
                   "if (t == 1 && t2 == 1) g = 1;\n"
                   "if (d == 1) b = 1;\n"
                   "scene color(r, g, b);\n"
                   "scene save;\n"
                   "scene stop;\n"),
              0);
    RGBQUAD c = centre(1);
    EXPECT_EQ(c.rgbRed, 255) << "status cCamPX";
    EXPECT_EQ(c.rgbGreen, 255) << "load of an image";
    EXPECT_EQ(c.rgbBlue, 255) << "delete";
}

TEST_F(ScriptRun, UnrecognisedCommandStopsTheScriptButNotTheEngine) {
    // The script stops at the unknown command; nothing after it arrives.
    start("scene color(1, 0, 0);\nscene save;\nscene dance;\nscene color(0, 1, 0);\nscene save;\nscene stop;\n");
    ASSERT_TRUE(waitForFile("screen1.png", std::chrono::seconds(20)));
    EXPECT_EQ(waitExit(std::chrono::milliseconds(1500)), -1) << "the engine keeps running";
    EXPECT_FALSE(std::filesystem::exists(folder + "screen2.png"));
    EXPECT_EQ(centre(1).rgbRed, 255);
}

}  // namespace
