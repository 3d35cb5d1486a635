// End to end: lens flares played by the real binary, read from the
// screenshots. A length L at distance D spans L * 400 / (D * tan 30) pixels
// of the 800-pixel-high view (vertical field of 60 degrees).
#include <cmath>
#include <fstream>
#include <string>

#include "tests/support/engine_process.h"

namespace {

class FlareScene : public EngineProcess {
protected:
    FlareScene() { reproducible = true; }
    // A white flare at (0, 0, 10), untextured, of half size 1. It fades in
    // and out in one step, so a slow machine that renders few frames in a
    // test's sleep still sees the fade finished.
    static std::string flare() {
        return "f = new cFlare(-1);\n"
               "flare f position(0, 0, 10);\n"
               "flare f size 1;\n"
               "flare f speed 1;\n"
               "flare f active 1;\n";
    }
    // A grey opaque quad at z = 5, out of view to the side until
    // "object q position(0, 0, 5)" moves it between the camera and the flare.
    std::string wall() {
        std::ofstream(folder + "quad.obj") << "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nf 1 2 3\nf 1 3 4\n";
        return "q = load(\"quad\");\n"
               "object q diffuse(0.5, 0.5, 0.5);\n"
               "object q position(50, 0, 5);\n"
               "object q active 1;\n";
    }
    static std::string save() { return "sleep 400;\nscene save;\nsleep 50;\n"; }
    int whiteRun(int n, unsigned y) {
        int run = 0;
        for (unsigned x = 0; x < 1200; ++x) {
            RGBQUAD c = pixelAt(n, x, y);
            if (c.rgbRed > 127 && c.rgbGreen > 127 && c.rgbBlue > 127) ++run;
        }
        return run;
    }
};

TEST_F(FlareScene, AGlowSquareIsAsWideAsTheProjectionMakesIt) {
    ASSERT_EQ(play(flare() + save() + "scene stop;\n"), 0) << standardOutput();
    const double predicted = 2 * 400 / (10 * std::tan(M_PI / 6));
    EXPECT_NEAR(whiteRun(1, 400), predicted, 2.5);
    EXPECT_EQ(centre(1).rgbRed, 255) << "faded in";
}

TEST_F(FlareScene, AQuadInFrontFadesModeTwoOutHidesModeOneAndModeZeroShows) {
    ASSERT_EQ(play(wall() + flare() + save() + "object q position(0, 0, 5);\n" + save() +
                   "flare f test 0;\n" + save() + "flare f test 1;\n" + save() + "scene stop;\n"),
              0)
        << standardOutput();
    EXPECT_EQ(centre(1).rgbRed, 255) << "mode 2 in the open";
    const RGBQUAD quad = centre(4);
    EXPECT_LT(quad.rgbRed, 200) << "mode 1: depth-tested, the quad shows";
    EXPECT_GT(quad.rgbRed, 20);
    EXPECT_EQ(centre(2).rgbRed, quad.rgbRed) << "mode 2 faded out behind the quad";
    EXPECT_EQ(centre(3).rgbRed, 255) << "mode 0 drawn over it";
}

// A flare at the screen centre: fade = 1.2 x alpha x intensity; the glare
// adds its colour times glare x fade over the whole view. Lens set 9 has no
// discs.
TEST_F(FlareScene, TheGlareTintsTheCornersAsTheFormulaGives) {
    ASSERT_EQ(play(flare() +
                   "flare f test 0;\n"
                   "flare f color(1, 0.5, 0.25, 1);\n"
                   "flare f lens(0.5, 0.5, 6, 0);\n"
                   "flare f set 9;\n" +
                   save() + "scene stop;\n"),
              0)
        << standardOutput();
    const double alpha = 0.5 * 1.2 * 0.5;
    const RGBQUAD corner = pixelAt(1, 5, 5);
    EXPECT_NEAR(corner.rgbRed, 255 * alpha, 1.5);
    EXPECT_NEAR(corner.rgbGreen, 255 * alpha * 0.5, 1.5);
    EXPECT_NEAR(corner.rgbBlue, 255 * alpha * 0.25, 1.5);
}

TEST_F(FlareScene, SpeedAboveTwoHundredFiftyFiveNeverFadesIn) {
    ASSERT_EQ(play(flare() + "flare f speed 300;\n" + save() + "scene stop;\n"), 0) << standardOutput();
    EXPECT_EQ(centre(1).rgbRed, 0);
}

TEST_F(FlareScene, SpeedZeroAndSegmentsBelowOneNeitherCrashNorHang) {
    ASSERT_EQ(play(flare() +
                   "flare f speed 0;\n"
                   "flare f speed -5;\n"
                   "flare f lens(1, 0, 0, 1);\n"
                   "flare f lens(1, 0, -3, 1);\n" +
                   save() + "scene stop;\n"),
              0)
        << standardOutput();
    EXPECT_EQ(centre(1).rgbRed, 255) << "faded in with the kept speed, discs drawn";
}

}  // namespace
