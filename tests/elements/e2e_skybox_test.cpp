// End to end: the sky box played by the real binary, read from the
// screenshots. Each face image is one solid colour, so the colour at the
// screen centre tells which face the camera looks at.
#include <fstream>
#include <string>

#include "tests/resources/test_images.h"
#include "tests/support/engine_process.h"

namespace {

// Every channel is 0 or 255 and no two faces share a colour, so one pixel is enough to identify a
// face.
constexpr Rgba top{255, 0, 0, 255}, bottom{0, 255, 0, 255}, left{0, 0, 255, 255}, right{255, 255, 0, 255},
    back{0, 255, 255, 255}, front{255, 0, 255, 255};

class SkyScene : public EngineProcess {
protected:
    SkyScene() { reproducible = true; }
    void SetUp() override {
        EngineProcess::SetUp();
        const struct {
            const char* suffix;
            Rgba colour;
        } faces[] = {{"_top", top},     {"_bottom", bottom}, {"_left", left},
                     {"_right", right}, {"_back", back},     {"_front", front}};
        // A failed write is fatal here, and googletest then skips the test body, so no script runs
        // against an incomplete set of faces.
        for (const auto& f : faces)
            ASSERT_TRUE(writeSolid(folder + "sky" + f.suffix + ".png", 64, 64, f.colour));
        // The temporary stream closes at the end of this statement, so the model is complete on
        // disk before a script loads it.
        std::ofstream(folder + "quad.obj") << "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nf 1 2 3\nf 1 3 4\n";
    }
    // An active sky box textured with the six images.
    static std::string sky() {
        return "n = new cSkybox(0);\n"
               "skybox (\"sky\");\n"
               "skybox active 1;\n";
    }
    static std::string save() { return "sleep 300;\nscene save;\nsleep 50;\n"; }
    // Compares exactly and ignores alpha; a tinted face needs a tolerance and is checked
    // separately.
    void expectColour(int screen, unsigned x, unsigned y, Rgba c, const char* what) {
        const RGBQUAD p = pixelAt(screen, x, y);
        EXPECT_EQ(p.rgbRed, c.r) << what;
        EXPECT_EQ(p.rgbGreen, c.g) << what;
        EXPECT_EQ(p.rgbBlue, c.b) << what;
    }
};

TEST_F(SkyScene, TheCameraTurnShowsEachFaceAndTheSkyStaysBehindTheScene) {
    // Screens are numbered in the order of the saves, 1 to 5. Rotation and tint are reset before
    // the later saves because both persist in the running scene. The quad moves to the centre only
    // if the first new gave 1 and the second 0, so a white centre in screen 5 proves both results.
    ASSERT_EQ(play(sky() + save() + "scene rotation(0, 180, 0);\n" + save() + "scene rotation(90, 0, 0);\n" +
                   save() + "scene rotation(0, 0, 0);\nskybox color(0.5, 0.5, 0.5);\n" + save() +
                   "skybox color(1, 1, 1);\n"
                   "q = load(\"quad\");\n"
                   "object q diffuse(1, 1, 1);\n"
                   "object q active 1;\n"
                   "m = new cSkybox(0);\n"
                   "if (n == 1 && m == 0) { object q position(0, 0, 10); }\n" +
                   save() + "scene stop;\n"),
              0)
        << standardOutput();
    expectColour(1, 600, 400, front, "looking ahead: the front");
    expectColour(2, 600, 400, back, "turned about y: the back");
    expectColour(3, 600, 400, top, "turned up: the top");
    // The front is (255, 0, 255); halved, red and blue become 127.5, so either rounding passes,
    // and green stays 0.
    const RGBQUAD half = centre(4);
    EXPECT_NEAR(half.rgbRed, 128, 1) << "colour (0.5, 0.5, 0.5) halves the image";
    EXPECT_EQ(half.rgbGreen, 0);
    EXPECT_NEAR(half.rgbBlue, 128, 1);
    expectColour(5, 600, 400, {255, 255, 255, 255}, "the quad covers the sky; a second new gave 0");
    // The quad reaches about 69 pixels from the centre, so (20, 20) lies well outside it.
    expectColour(5, 20, 20, front, "and the sky around it");
}

// Without "size" the sky follows the far clip; a size of its own is kept,
// so one beyond the far plane is cut away.
TEST_F(SkyScene, ALowerFarClipStillShowsTheSkyUnlessItsSizeWasGiven) {
    // The save without a size must come first, since a given size is kept from then on. At half
    // size 10000 even the box's corners, about 17321 away, are nearer than the far plane at 20000.
    ASSERT_EQ(play(sky() + "scene clip(1, 20000);\n" + save() + "skybox size 60000;\n" + save() +
                   "skybox size 2001;\n" + save() + "scene stop;\n"),
              0)
        << standardOutput();
    expectColour(1, 600, 400, front, "far clip 20000: half size 10000");
    expectColour(2, 600, 400, {0, 0, 0, 255}, "half size 30000 lies beyond the far plane");
    expectColour(3, 600, 400, front, "half size 1000");
}

TEST_F(SkyScene, AMissingTopImageIsAnUnrecognisedCommand) {
    std::filesystem::remove(folder + "sky_top.png");
    EXPECT_EQ(play("n = new cSkybox(0);\nskybox (\"sky\");\nscene save;\nsleep 300;\nexit;\n",
                   std::chrono::seconds(30)),
              3)
        << "a headless run whose script failed";
    // rfind with position 0 matches only at the start, so this is a prefix test and later output
    // is allowed.
    EXPECT_EQ(standardOutput().rfind(
                  "script error\nunrecognized command: <sky>\nline 2: skybox(\"sky\"): no image sky_top", 0),
              0u)
        << standardOutput();
    EXPECT_FALSE(std::filesystem::exists(folder + "screen1.png")) << "nothing drained after it";
}

}  // namespace
