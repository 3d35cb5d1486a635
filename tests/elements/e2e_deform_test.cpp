// End to end: object animators played by the real binary, seen in
// screenshots of a white quad ten units in front of the camera.
#include <fstream>
#include <string>

#include "tests/support/engine_process.h"

namespace {

class Animated : public EngineProcess {
protected:
    Animated() { reproducible = true; }
    // A white 2 x 2 quad "q" at the screen centre and an animator "d" of it.
    std::string scene() {
        std::ofstream(folder + "quad.obj") << "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nf 1 2 3\nf 1 3 4\n";
        return "q = load(\"quad\");\n"
               "object q diffuse(1, 1, 1);\n"
               "object q position(0, 0, 10);\n"
               "object q active 1;\n"
               "d = new cDeform(q);\n";
    }
    // Saves the quad as loaded (screen 1), lets the animator step for
    // 400 ms, stops it and saves the result (screen 2).
    static std::string runThenSave() {
        return "sleep 150;\nscene save;\n"
               "deform d active 1;\n"
               "sleep 400;\n"
               "deform d active 0;\n"
               "sleep 150;\n"
               "scene save;\n"
               "scene stop;\n";
    }
};

TEST_F(Animated, BlendShiftsTheColourOfTheQuad) {
    // Red and blue fall by 0.6 a step: after two steps the quad is pure
    // green, the channels held at 0 by the colour clamp. (Few steps, so a
    // slow machine still takes them all in the test's sleep.)
    ASSERT_EQ(play(scene() + "deform d blend(-0.6, 0, -0.6, 0);\n" + runThenSave()), 0) << standardOutput();
    RGBQUAD before = centre(1), after = centre(2);
    EXPECT_EQ(before.rgbRed, 255);
    EXPECT_EQ(before.rgbBlue, 255);
    EXPECT_EQ(after.rgbRed, 0);
    EXPECT_EQ(after.rgbGreen, 255);
    EXPECT_EQ(after.rgbBlue, 0);
}

TEST_F(Animated, AZeroScaleFactorFlattensTheQuad) {
    // y := 0 at the first step: the quad collapses onto its middle line
    // and covers no pixel; a factor of 1 would leave it as it was.
    ASSERT_EQ(play(scene() + "deform d scale(1, 0, 1, 0);\n" + runThenSave()), 0) << standardOutput();
    for (unsigned y : {360u, 440u}) {
        EXPECT_EQ(pixelAt(1, 600, y).rgbRed, 255) << "the quad before, row " << y;
        EXPECT_EQ(pixelAt(2, 600, y).rgbRed, 0) << "flattened, row " << y;
    }
}

}  // namespace
