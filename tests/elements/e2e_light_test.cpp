// End to end: scenes lit by lights, played by the real binary. Each script
// saves several screenshots; the test reads the colour of a lit white quad.
//
// The quad is 2 x 2 units, white, lit, ten units in front of the camera and
// facing it. Its colour is the scene's ambient (0.2) plus, for each light
// that is on, the light's ambient plus its diffuse times the cosine at each
// corner (lighting is computed at the corners). The test lights have no
// ambient and a diffuse of 0.5 unless a case says otherwise.
#include <fstream>
#include <string>

#include "tests/support/engine_process.h"

namespace {

class LitQuad : public EngineProcess {
protected:
    LitQuad() { reproducible = true; }
    // The quad and a small marker object beside it: "q" and "m" in the script.
    std::string scene() {
        std::ofstream(folder + "quad.obj") << "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nf 1 2 3\nf 1 3 4\n";
        std::ofstream(folder + "marker.obj") << "v -0.1 -0.1 0\nv 0.1 -0.1 0\nv 0 0.1 0\nf 1 2 3\n";
        return "q = load(\"quad\");\n"
               "object q diffuse(1, 1, 1);\n"
               "object q lighted 1;\n"
               "object q position(0, 0, 10);\n"
               "object q active 1;\n"
               "m = load(\"marker\");\n"
               "object m diffuse(1, 1, 1);\n";
    }
    // A light as the tests use it, from `create` ("new cLight(-1)" ...).
    static std::string testLight(const std::string& name, const std::string& create) {
        return name + " = " + create + ";\n" + "light " + name + " ambient(0, 0, 0);\n" + "light " + name +
               " diffuse(0.5, 0.5, 0.5);\n";
    }
    static std::string save() { return "sleep 150;\nscene save;\nsleep 50;\n"; }
    // The grey level at the quad's centre in screenshot n.
    int quadLevel(int n) {
        RGBQUAD c = centre(n);
        EXPECT_EQ(c.rgbRed, c.rgbGreen) << "screen " << n;
        EXPECT_EQ(c.rgbRed, c.rgbBlue) << "screen " << n;
        return c.rgbRed;
    }
};

// Levels of the quad's centre: the scene's ambient alone, and the diffuse
// 0.5 of a light five units in front of the quad's centre (cosine 0.96 at
// the corners) added to it.
constexpr int ambientOnly = 51;
constexpr int litFromFront = 174;

TEST_F(LitQuad, FreeLightLightsFromInFrontOnlyWhileActive) {
    ASSERT_EQ(play(scene() + testLight("l", "new cLight(-1)") +
                   "light l position(0, 0, 5);\n"
                   "light l active 1;\n" +
                   save() + "light l position(0, 0, 15);\n" + save() +
                   "light l position(0, 0, 5);\n"
                   "light l active 0;\n" +
                   save() +
                   // A second light keeps the white ambient it was made with.
                   "n = new cLight(-1);\n"
                   "light n position(0, 0, 15);\n" +
                   save() + "light n active 1;\n" + save() + "scene stop;\n"),
              0)
        << standardOutput();
    EXPECT_NEAR(quadLevel(1), litFromFront, 3) << "light between camera and quad";
    EXPECT_NEAR(quadLevel(2), ambientOnly, 2) << "light behind the quad";
    EXPECT_NEAR(quadLevel(3), ambientOnly, 2) << "light switched off";
    EXPECT_NEAR(quadLevel(4), ambientOnly, 2) << "a new light is dark";
    EXPECT_EQ(quadLevel(5), 255) << "a new light's ambient is white";
}

// A spot five units in front of the quad, pointing at it: the corners lie
// 15.8 degrees off its axis.
TEST_F(LitQuad, SpotLightsTheQuadWhenItsConeHoldsTheCorners) {
    ASSERT_EQ(play(scene() + testLight("l", "new cLight(-1)") +
                   "light l position(0, 0, 5);\n"
                   "light l direction(0, 0, -1);\n"
                   "light l cutoff 20;\n"
                   "light l active 1;\n" +
                   save() + "light l cutoff 10;\n" + save() +
                   // Pointing away, then turned to the quad while the camera
                   // looks the other way.
                   "light l cutoff 20;\n"
                   "light l direction(0, 0, 1);\n" +
                   save() +
                   "scene rotation(0, 180, 0);\n"
                   "sleep 150;\n"
                   "light l direction(0, 0, -1);\n"
                   "sleep 150;\n"
                   "scene rotation(0, 0, 0);\n" +
                   save() + "scene stop;\n"),
              0)
        << standardOutput();
    EXPECT_NEAR(quadLevel(1), litFromFront, 3) << "cutoff 20";
    EXPECT_NEAR(quadLevel(2), ambientOnly, 2) << "cutoff 10";
    EXPECT_NEAR(quadLevel(3), ambientOnly, 2) << "pointing away";
    EXPECT_NEAR(quadLevel(4), litFromFront, 3) << "direction sent while the camera looked away";
}

TEST_F(LitQuad, BoundLightFollowsItsObjectAndStaysWhenTheObjectGoes) {
    ASSERT_EQ(play(scene() +
                   // The marker in the quad's plane, right of it.
                   "object m position(3, 0, 10);\n"
                   "object m active 1;\n" +
                   testLight("l", "new cLight(m)") + "light l active 1;\n" + save() +
                   // In front of the quad, above its centre.
                   "object m position(0, 1.5, 5);\n" + save() + "d = delete cObject(m);\n" + save() +
                   // "object" alone is a statement word of the script.
                   "light l setobject 5000;\n" + save() + "scene stop;\n"),
              0)
        << standardOutput();
    EXPECT_NEAR(quadLevel(1), ambientOnly, 2) << "a light in the quad's plane adds nothing";
    const int followed = quadLevel(2);
    EXPECT_GT(followed, ambientOnly + 60) << "the light followed the marker in front of the quad";
    EXPECT_NEAR(quadLevel(3), followed, 1) << "the object deleted, the light stays";
    EXPECT_NEAR(quadLevel(4), followed, 1) << "bound to an index beyond the table";
}

}  // namespace
