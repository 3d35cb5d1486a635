// End to end: particle systems played by the real binary, read from the
// screenshots. The camera looks down the script's +z axis with a vertical
// field of 60 degrees on an 800-pixel-high view, so a length L at distance
// D spans L * 400 / (D * tan 30) pixels.
#include <cmath>
#include <fstream>
#include <string>

#include "tests/support/engine_process.h"

namespace {

class ParticleScene : public EngineProcess {
protected:
    ParticleScene() { reproducible = true; }
    // One red particle that never dies, born at the emitter (0, 0, 10).
    static std::string redParticle(float size) {
        return "p = new cParticle(-1);\n"
               "particle p total 1;\n"
               "particle p position(0, 0, 10);\n"
               "particle p size " +
               std::to_string(size) +
               ";\n"
               "particle p rgb1(1, 0, 0);\n"
               "particle p rgb2(1, 0, 0);\n"
               "particle p dead 0;\n"
               "particle p active 1;\n";
    }
    static std::string save() { return "sleep 150;\nscene save;\nsleep 50;\n"; }
    // Pixels of row y in screenshot n whose red is above half and green below.
    int redRun(int n, unsigned y) {
        int run = 0;
        for (unsigned x = 0; x < 1200; ++x) {
            RGBQUAD c = pixelAt(n, x, y);
            if (c.rgbRed > 127 && c.rgbGreen < 64) ++run;
        }
        return run;
    }
};

TEST_F(ParticleScene, ARedParticleIsCentredAndAsWideAsTheProjectionMakesIt) {
    ASSERT_EQ(play(redParticle(1) + save() + "scene stop;\n"), 0) << standardOutput();
    const double predicted = 2 * 400 / (10 * std::tan(M_PI / 6));  // 138.6
    EXPECT_NEAR(redRun(1, 400), predicted, 2.5);
    RGBQUAD c = centre(1);
    EXPECT_EQ(c.rgbRed, 255);
    EXPECT_EQ(c.rgbGreen, 0);
    EXPECT_EQ(c.rgbBlue, 0);
    // Centred: as far from the left edge of the view as from the right.
    int left = 0;
    while (left < 600 && pixelAt(1, left, 400).rgbRed < 128) ++left;
    int right = 1199;
    while (right > 600 && pixelAt(1, right, 400).rgbRed < 128) --right;
    EXPECT_NEAR(left, 1199 - right, 1);
}

// A grey opaque quad at z = 5 in front of the particle at z = 10.
TEST_F(ParticleScene, DepthTestAndBlendingDecideWhatShowsOverAnOpaqueQuadInFront) {
    std::ofstream(folder + "quad.obj") << "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nf 1 2 3\nf 1 3 4\n";
    ASSERT_EQ(play("q = load(\"quad\");\n"
                   "object q diffuse(0.5, 0.5, 0.5);\n"
                   "object q position(0, 0, 5);\n"
                   "object q active 1;\n" +
                   save() + redParticle(1) + save() + "particle p test 0;\n" + save() +
                   "particle p blend 0;\n" + save() + "scene stop;\n"),
              0)
        << standardOutput();
    const RGBQUAD quad = centre(1);
    ASSERT_GT(quad.rgbGreen, 20) << "the quad shows";
    ASSERT_LT(quad.rgbRed, 200);
    RGBQUAD tested = centre(2), over = centre(3), blended = centre(4);
    EXPECT_EQ(tested.rgbRed, quad.rgbRed) << "depth-tested: hidden behind the quad";
    EXPECT_EQ(tested.rgbGreen, quad.rgbGreen);
    EXPECT_EQ(over.rgbRed, 255) << "depth test off: added over the quad";
    EXPECT_EQ(over.rgbGreen, quad.rgbGreen);
    EXPECT_EQ(blended.rgbRed, 255) << "alpha blending with alpha 1 replaces";
    EXPECT_EQ(blended.rgbGreen, 0);
    EXPECT_EQ(blended.rgbBlue, 0);
}

}  // namespace
