// End to end: the bloom played by the real binary, read from screenshots.
// A quad of grey 0.8 lies above the default threshold 0.5 (its bright part
// 2 * (0.8 - 0.5) = 0.6 blurs to about 0.86 and saturates the quad); one of
// grey 0.4 lies below it.
#include "tests/effects/effect_scene.h"

namespace {

using Bloom = EffectScene;

TEST_F(Bloom, BrightensWhatLiesAboveTheThresholdOnly) {
    ASSERT_EQ(play("b = new cBloom(0);\n"
                   "b2 = new cBloom(0);\n"
                   "if (b == 1) { if (b2 == 0) { scene color(0, 0, 1); } }\n" +
                   quad(0.8f) + save() +
                   "scene color(0, 0, 0);\n"
                   "bloom b active(0.5);\n" +
                   save() + "object q diffuse(0.4, 0.4, 0.4);\n" + save() +
                   "object q diffuse(0.8, 0.8, 0.8);\n"
                   "bloom b color(1, 1, 1, 1);\n" +
                   save() + "scene stop;\n"),
              0)
        << standardOutput();
    EXPECT_EQ(pixelAt(1, 5, 5).rgbBlue, 255) << "a second new gave 0, the first 1";
    EXPECT_NEAR(red(1, 600, 400), 204, 2) << "without bloom";
    EXPECT_GT(red(2, 600, 400), 240) << "above the threshold: brighter";
    EXPECT_NEAR(red(3, 600, 400), 102, 2) << "below the threshold: unchanged";
    EXPECT_NEAR(red(4, 600, 400), 204, 2) << "threshold 1: nothing added";
    EXPECT_EQ(red(2, 5, 5), 0) << "black background, nothing leaks";
}

// Only what passes the threshold blooms and only what the light maps show
// glows: a dark-blue background, below every threshold, stays exactly as it
// is in a far corner with both effects on, with no copies, and with a
// threshold of 1 (then nothing is added anywhere).
TEST_F(Bloom, ADarkBackgroundStaysExactlyAsItIsUnderBloomAndGlow) {
    ASSERT_EQ(play("scene color(0, 0, 0.4);\n" + quad(0.8f) + save() +
                   "b = new cBloom(0);\n"
                   "bloom b active 1;\n"
                   "g = new cGlow(0);\n"
                   "glow g active 1;\n" +
                   nextFrame() + save() + "bloom b numelems 0;\nglow g numelems 0;\n" + save() +
                   "bloom b numelems 4;\nbloom b color(1, 1, 1, 1);\n" + save() + "scene stop;\n"),
              0)
        << standardOutput();
    for (int n = 1; n <= 4; ++n) {
        const RGBQUAD c = pixelAt(n, 5, 5);
        EXPECT_EQ(c.rgbRed, 0) << n;
        EXPECT_EQ(c.rgbGreen, 0) << n;
        EXPECT_EQ(c.rgbBlue, 102) << n;
    }
    EXPECT_NEAR(red(1, 600, 400), 204, 2) << "without effects";
    EXPECT_GT(red(2, 600, 400), 240) << "the bright quad blooms";
    EXPECT_NEAR(red(3, 600, 400), 204, 2) << "no copies: nothing added";
    EXPECT_NEAR(red(4, 600, 400), 204, 2) << "threshold 1: nothing added";
}

TEST_F(Bloom, NumelemsZeroAddsNothingAndOneAddsOneFaintCopy) {
    ASSERT_EQ(play(quad(0.8f) +
                   "b = new cBloom(0);\n"
                   "bloom b numelems 0;\n"
                   "bloom b active 1;\n" +
                   save() + "bloom b numelems 1;\n" + save() + "scene stop;\n"),
              0)
        << standardOutput();
    EXPECT_NEAR(red(1, 600, 400), 204, 2) << "no copies: nothing added";
    // One copy at alpha 0.3 per direction: 0.6 * 0.3 * 0.3 = 0.054 added.
    EXPECT_NEAR(red(2, 600, 400), 204 + 14, 3);
}

// Full-screen mode adds the blur made after the previous frame's swap.
TEST_F(Bloom, FullScreenModeBrightensAFrameLater) {
    ASSERT_EQ(play(quad(0.8f) +
                   "b = new cBloom(0);\n"
                   "bloom b fullscreen 1;\n"
                   "bloom b active 1;\n" +
                   nextFrame() + save() + "object q diffuse(0.4, 0.4, 0.4);\n" + nextFrame() + save() +
                   "scene stop;\n"),
              0)
        << standardOutput();
    EXPECT_GT(red(1, 600, 400), 240) << "above the threshold: brighter";
    EXPECT_NEAR(red(2, 600, 400), 102, 2) << "below it: unchanged";
}

}  // namespace
