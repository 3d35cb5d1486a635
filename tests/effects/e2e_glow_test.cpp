// End to end: the glow played by the real binary. The quad's light map is
// the grey image; the glow image holds the light map in the quad's colour,
// 0.2 * 0.5, which four copies of alpha 0.5 each way raise to about 0.4.
#include "tests/effects/effect_scene.h"

namespace {

using Glow = EffectScene;

TEST_F(Glow, ALightMappedQuadGlowsAndOneWithoutStaysAsItIs) {
    ASSERT_EQ(play(quad(0.2f) +
                   "g = new cGlow(0);\n"
                   "glow g color(1, 1, 1, 0.5);\n"
                   "glow g active 1;\n" +
                   save() +
                   "lm = load(\"grey\");\n"
                   "object q deftex(lm, 2);\n" +
                   nextFrame() + save() + "glow g active 0;\n" + save() +
                   "glow g active 1;\n"
                   "glow g color(1, 1, 1, 0);\n" +
                   save() + "scene stop;\n"),
              0)
        << standardOutput();
    EXPECT_NEAR(red(1, 600, 400), 51, 2) << "no light map: nothing added";
    const int lit = red(3, 600, 400);
    EXPECT_LT(lit, 200);
    EXPECT_GT(red(2, 600, 400), lit + 40) << "with glow";
    EXPECT_NEAR(red(4, 600, 400), lit, 2) << "copies of alpha 0 add nothing";
    EXPECT_EQ(red(2, 5, 5), 0);
}

}  // namespace
