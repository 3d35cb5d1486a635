// End to end: shadow volumes played by the real binary, read from one
// screenshot each.
//
// A white unlit wall (20 x 20) stands 20 units ahead, a grey cube caster of
// edge 2 at (4, 0, 15), and a light at (8, 0, 10). The caster's shadow on the
// wall spans x from -4.5 to 3 and y from -2.5 to 2.5, around the screen
// centre (pixels 444..704 across); the cube itself lies at pixels 730..847.
// The volume between them is seen at pixel 717. A default shadow leaves 0.4
// of the wall's white: 102.
#include <string>

#include "tests/effects/effects_scene.h"
#include "tests/support/engine_process.h"

namespace {

class ShadowScene : public EngineProcess {
protected:
    ShadowScene() { reproducible = true; }
    void SetUp() override {
        EngineProcess::SetUp();
        writeWall(folder + "wall.obj", 10);
        writeCube(folder + "cube.obj", 1);
        writeCube(folder + "small.obj", 0.5f);
    }
    static std::string scene() {
        return "w = load(\"wall\");\n"
               "object w diffuse(1, 1, 1);\n"
               "object w position(0, 0, 20);\n"
               "object w active 1;\n"
               "c = load(\"cube\");\n"
               "object c diffuse(0.5, 0.5, 0.5);\n"
               "object c position(4, 0, 15);\n"
               "object c active 1;\n";
    }
    static std::string light() {
        return "l = new cLight(-1);\n"
               "light l position(8, 0, 10);\n"
               "light l active 1;\n";
    }
    // A shadow of `caster` switched on and built.
    static std::string shadow(const std::string& name, const std::string& caster) {
        return name + " = new cShadow(" + caster + ", -1);\n" + "shadow " + name + " active 0;\n" +
               "shadow " + name + " defobj(" + caster + ", -1);\n";
    }
    static std::string end() { return "scene save;\nscene stop;\n"; }
    int grey(int x, int y) {
        RGBQUAD c = pixelAt(1, x, y);
        EXPECT_EQ(c.rgbRed, c.rgbBlue) << x << ", " << y;
        return c.rgbRed;
    }
};

TEST_F(ShadowScene, CasterDarkensTheWallBehindItByTheAlphaOfTheColour) {
    ASSERT_EQ(play(scene() +
                   // Refused without a light; the value of "active" is not read.
                   "s = new cShadow(c, -1);\n"
                   "shadow s active 1;\n"
                   "before = status cShadow(s);\n" +
                   light() +
                   "shadow s active 0;\n"
                   "after = status cShadow(s);\n"
                   "shadow s defobj(c, -1);\n"
                   "scene color(before, after, 0);\n" +
                   end()),
              0)
        << standardOutput();
    EXPECT_NEAR(grey(600, 400), 102, 3) << "in the shadow";
    EXPECT_NEAR(grey(480, 320), 102, 3) << "in the shadow";
    EXPECT_EQ(grey(350, 400), 255) << "beside the shadow";
    EXPECT_EQ(grey(717, 400), 255) << "seen through the volume";
    RGBQUAD status = pixelAt(1, 20, 20);
    EXPECT_EQ(status.rgbRed, 0) << "active refused without a light";
    EXPECT_EQ(status.rgbGreen, 255) << "active(0) switches on";
}

TEST_F(ShadowScene, VolumeOneDarkensWhatIsSeenThroughTheVolume) {
    ASSERT_EQ(play(scene() + light() + shadow("s", "c") + "shadow s volume 1;\n" + end()), 0)
        << standardOutput();
    EXPECT_NEAR(grey(717, 400), 102, 3);
    EXPECT_NEAR(grey(600, 400), 102, 3);
    EXPECT_EQ(grey(350, 400), 255);
}

// The darkening takes the colour of the last occupied slot, active or not:
// a third shadow, never switched on, gives its green.
TEST_F(ShadowScene, OverlappingShadowsDarkenOnceInTheColourOfTheLastSlot) {
    // A second caster 1.2 above the first: the shadows overlap from y = 0.5
    // to 2.5 on the wall (pixel 452), the first alone below (pixel 348).
    ASSERT_EQ(play(scene() + light() +
                   "d = load(\"cube\");\n"
                   "object d position(4, 1.2, 15);\n"
                   "object d active 1;\n" +
                   shadow("s", "c") + shadow("t", "d") +
                   "shadow s color(1, 0, 0, 0.5);\n"
                   "shadow t color(0, 0, 1, 0.5);\n"
                   "u = new cShadow(c, -1);\n"
                   "shadow u color(0, 1, 0, 0.5);\n" +
                   end()),
              0)
        << standardOutput();
    for (int y : {452, 348}) {
        RGBQUAD c = pixelAt(1, 600, y);
        EXPECT_NEAR(c.rgbRed, 128, 3) << y;
        EXPECT_EQ(c.rgbGreen, 255) << y;
        EXPECT_NEAR(c.rgbBlue, 128, 3) << y;
    }
}

TEST_F(ShadowScene, DeletedCasterLeavesNoShadowAndANewObjectInItsSlotCastsItsOwn) {
    ASSERT_EQ(play(scene() + light() + shadow("s", "c") + "d = delete cObject(c);\n" + end()), 0)
        << standardOutput();
    EXPECT_EQ(grey(600, 400), 255);
    // The small cube's shadow spans x from -2 to 1.6: pixel 479 (x = -3.5)
    // lies in the first caster's shadow only.
    ASSERT_EQ(play(scene() + light() + shadow("s", "c") +
                   "d = delete cObject(c);\n"
                   "n = load(\"small\");\n"
                   "object n position(4, 0, 15);\n"
                   "object n active 1;\n"
                   "same = 0;\n"
                   "if (n == c) same = 1;\n"
                   "scene color(same, 0, 0);\n" +
                   end()),
              0)
        << standardOutput();
    EXPECT_NEAR(pixelAt(2, 600, 400).rgbGreen, 102, 3);
    EXPECT_EQ(pixelAt(2, 479, 400).rgbGreen, 255);
    EXPECT_EQ(pixelAt(2, 20, 20).rgbRed, 255) << "the new model took the caster's slot";
}

}  // namespace
