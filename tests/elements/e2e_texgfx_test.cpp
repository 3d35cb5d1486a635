// End to end: texture views played by the real binary, read from the
// screenshots. A textured 2 x 2 quad ten units ahead spans about 139 pixels
// around the centre; its texture's u = 0.25 and 0.75 lie near x = 565 and 635.
#include <fstream>
#include <string>

#include "tests/resources/test_images.h"
#include "tests/support/engine_process.h"

namespace {

constexpr Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};

class ViewScene : public EngineProcess {
protected:
    ViewScene() { reproducible = true; }
    void SetUp() override {
        EngineProcess::SetUp();
        ASSERT_TRUE(writeSolid(folder + "red.png", 64, 64, red));
        ASSERT_TRUE(writeSolid(folder + "green.png", 64, 64, green));
        ASSERT_TRUE(writeSolid(folder + "blue.png", 64, 64, blue));
        ASSERT_TRUE(
            writeImage(folder + "halves.png", 64, 64, 24, [](int x, int) { return x < 32 ? red : green; }));
        std::ofstream(folder + "tquad.obj") << "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n"
                                               "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                               "f 1/1 2/2 3/3\nf 1/1 3/3 4/4\n";
    }
    // A white quad "q" at the screen centre showing the image `texture`.
    static std::string quad(const std::string& texture) {
        return "tx = load(\"" + texture +
               "\");\n"
               "q = load(\"tquad\");\n"
               "object q diffuse(1, 1, 1);\n"
               "object q texture tx;\n"
               "object q position(0, 0, 10);\n"
               "object q active 1;\n";
    }
    static std::string save() { return "sleep 300;\nscene save;\nsleep 50;\n"; }
    bool is(const RGBQUAD& p, Rgba c) {
        return std::abs(p.rgbRed - c.r) < 8 && std::abs(p.rgbGreen - c.g) < 8 &&
               std::abs(p.rgbBlue - c.b) < 8;
    }
};

TEST_F(ViewScene, AddtexReplacesTheBaseTexture) {
    ASSERT_EQ(play(quad("red") + "g = load(\"green\");\n" + save() +
                   "t = new cTexgfx(q);\n"
                   "texgfx t addtex g;\n"
                   "texgfx t change 10000;\n"
                   "texgfx t active 1;\n" +
                   save() + "scene stop;\n"),
              0)
        << standardOutput();
    EXPECT_TRUE(is(centre(1), red));
    EXPECT_TRUE(is(centre(2), green));
}

TEST_F(ViewScene, ShiftWithALongIntervalMovesTheTextureOnce) {
    ASSERT_EQ(play(quad("halves") + save() +
                   "t = new cTexgfx(q);\n"
                   "texgfx t shift(0.5, 0, 30000);\n"
                   "texgfx t active 1;\n" +
                   save() + "sleep 500;\n" + save() + "scene stop;\n"),
              0)
        << standardOutput();
    EXPECT_TRUE(is(pixelAt(1, 565, 400), red));
    EXPECT_TRUE(is(pixelAt(1, 635, 400), green));
    for (int screen : {2, 3}) {
        EXPECT_TRUE(is(pixelAt(screen, 565, 400), green)) << screen;
        EXPECT_TRUE(is(pixelAt(screen, 635, 400), red)) << screen;
    }
}

// The view's camera turns about y to look back at a green wall behind the
// frame's camera, which the frame never shows; its render lands on the quad.
TEST_F(ViewScene, ARenderFromATurnedCameraShowsWhatLiesBehindTheMainCamera) {
    std::ofstream(folder + "wall.obj")
        << "v -10 -10 0\nv 10 -10 0\nv 10 10 0\nv -10 10 0\nf 1 2 3\nf 1 3 4\n";
    ASSERT_EQ(play(quad("blue") +
                   "w = load(\"wall\");\n"
                   "object w diffuse(0, 1, 0);\n"
                   "object w position(0, 0, -10);\n"
                   "object w rotation(0, 180, 0);\n"
                   "object w active 1;\n" +
                   save() +
                   "v = new cTexgfx(q);\n"
                   "texgfx v angle(0, 180, 0);\n"
                   "texgfx v active 1;\n" +
                   save() + "scene stop;\n"),
              0)
        << standardOutput();
    EXPECT_TRUE(is(centre(1), blue)) << "the wall is out of the frame's view";
    EXPECT_TRUE(is(pixelAt(1, 20, 20), {0, 0, 0, 255}));
    EXPECT_TRUE(is(centre(2), green)) << "the view's render shows the wall";
    EXPECT_TRUE(is(pixelAt(2, 20, 20), {0, 0, 0, 255})) << "and the frame still does not";
}

// The status query waits for its result, so the script thread stops there
// for good; the headless run then ends with the status of a failed script.
TEST_F(ViewScene, StatusAnswersToCTextgfxAndStopsTheScriptAtCTexgfx) {
    start(
        "t = new cTexgfx(0);\n"
        "texgfx t active 1;\n"
        "if (status cTextgfx(t) == 1) { scene color(0, 1, 0); }\n"
        "scene save;\n"
        "sleep 300;\n"
        "x = status cTexgfx(t);\n"
        "scene save;\n");
    ASSERT_TRUE(waitForFile("screen1.png", std::chrono::seconds(10)));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_TRUE(is(centre(1), green));
    EXPECT_EQ(standardOutput().rfind("script error\nunrecognized command: <cTexgfx>\n", 0), 0u)
        << standardOutput();
    EXPECT_FALSE(std::filesystem::exists(folder + "screen2.png")) << "nothing drained after it";
    EXPECT_EQ(waitExit(std::chrono::seconds(20)), 3);
}

}  // namespace
