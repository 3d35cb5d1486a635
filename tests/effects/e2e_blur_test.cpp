// End to end: the frame-feedback blur played by the real binary.
#include "tests/effects/effect_scene.h"

namespace {

using Blur = EffectScene;

// With an untinted, unscaled draw-back the previous picture stays behind
// the new one: a quad shown once and then switched off is still there.
TEST_F(Blur, AnUntintedDrawBackKeepsWhatWasShownOnce) {
    ASSERT_EQ(play("u = new cBlur(0);\n"
                   "blur u color(1, 1, 1, 1);\n"
                   "blur u scale(1, 1);\n"
                   "blur u active 1;\n" +
                   quad(1.0f) + save() + "object q active 0;\n" + nextFrame() + nextFrame() + save() +
                   "scene stop;\n"),
              0)
        << standardOutput();
    EXPECT_NEAR(red(1, 600, 400), 255, 2);
    EXPECT_NEAR(red(2, 600, 400), 255, 2) << "still visible after it was switched off";
    EXPECT_EQ(red(2, 5, 5), 0);
}

// Scale 2 doubles the previous picture about the centre at half the
// brightness: around a small white quad (half width about 17 pixels at
// distance 40) lie rings of 1/2, 1/4, 1/8 at 17..35, 35..69, 69..139 pixels.
TEST_F(Blur, AZoomedTrailHalvesAtEachGeneration) {
    std::string frames;
    for (int i = 0; i < 8; ++i) frames += nextFrame();
    ASSERT_EQ(play(quad(1.0f, 40) +
                   "u = new cBlur(0);\n"
                   "blur u scale(2, 2);\n"
                   "blur u active 1;\n" +
                   frames + save() + "scene stop;\n"),
              0)
        << standardOutput();
    EXPECT_NEAR(red(1, 600, 400), 255, 2);
    const int rings[] = {red(1, 600 + 26, 400), red(1, 600 + 52, 400), red(1, 600 + 104, 400)};
    EXPECT_NEAR(rings[0], 128, 6);
    EXPECT_NEAR(rings[1], 64, 6);
    EXPECT_NEAR(rings[2], 32, 6);
}

}  // namespace
