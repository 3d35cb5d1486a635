// End to end: key-frame paths played by the real binary. The script waits
// for a path to end by polling its status, then colours a probe quad green
// when the positions it reads back are the last key's (red otherwise) and
// saves a screenshot, which also shows where the path left its subject.
//
// The camera looks down the script's +z; a 2 x 2 quad ten units in front of
// it lies at the screen centre. One unit sideways at that distance moves it
// 69 pixels of the 1200 x 800 view (60 degree field of view).
#include <fstream>
#include <string>

#include "tests/support/engine_process.h"

namespace {

class Path : public EngineProcess {
protected:
    Path() { reproducible = true; }
    // A white quad "q" at (0, 0, 10) and a black probe "p" up and to the
    // left, fixed to the screen whatever the camera does.
    std::string scene() {
        std::ofstream(folder + "quad.obj") << "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nf 1 2 3\nf 1 3 4\n";
        return "q = load(\"quad\");\n"
               "object q diffuse(1, 1, 1);\n"
               "object q position(0, 0, 10);\n"
               "object q active 1;\n"
               "p = load(\"quad\");\n"
               "object p diffuse(0, 0, 0);\n"
               "object p position(-6, 4, 10);\n"
               "object p fixed 2;\n"
               "object p active 1;\n";
    }
    // Waits until framer f stops (at most 6 s), then shows `ok` (a script
    // expression) on the probe and saves the screen.
    static std::string awaitAndShow(const std::string& ok) {
        return "t = 0;\n"
               "s = status cFramer(f);\n"
               "while (s == 1 && t < 300) { sleep 20; t += 1; s = status cFramer(f); }\n"
               "ok = 0;\n"
               "if (s == 0 && " +
               ok +
               ") ok = 1;\n"
               "object p diffuse(1 - ok, ok, 0);\n"
               "sleep 150;\n"
               "scene save;\n"
               "scene stop;\n";
    }
    bool white(unsigned x, unsigned y) {
        RGBQUAD c = pixelAt(1, x, y);
        return c.rgbRed == 255 && c.rgbGreen == 255 && c.rgbBlue == 255;
    }
    void expectProbeGreen() {
        RGBQUAD c = pixelAt(1, 184, 677);
        EXPECT_EQ(c.rgbRed, 0) << "probe red: the read-back values were not the last key's";
        EXPECT_EQ(c.rgbGreen, 255) << "probe";
    }
};

TEST_F(Path, AnObjectOnATwoKeyPathEndsAtTheLastKey) {
    ASSERT_EQ(play(scene() +
                   "f = new cFramer(q);\n"
                   "framer f totalkeys(2, 30);\n"
                   "framer f position(0, 3, 0, 10);\n"
                   "framer f position(1, -3, 0, 10);\n"
                   "framer f start;\n" +
                   awaitAndShow("status cObjPX(q) == -3 && status cObjPZ(q) == -10")),
              0)
        << standardOutput();
    expectProbeGreen();
    EXPECT_TRUE(white(392, 400)) << "the quad three units to the left";
    EXPECT_FALSE(white(600, 400)) << "not at its old place";
    EXPECT_FALSE(white(808, 400)) << "nor at the first key";
}

TEST_F(Path, ACameraPathMovesTheCameraWithTheCamerasSign) {
    ASSERT_EQ(play(scene() +
                   "f = new cFramer(-1);\n"
                   "framer f totalkeys(2, 30);\n"
                   "framer f position(1, 3, 0, 0);\n"
                   "framer f start;\n" +
                   awaitAndShow("status cCamPX(0) == -3")),
              0)
        << standardOutput();
    expectProbeGreen();
    // The eye moved three units right: the quad shows left of the centre.
    EXPECT_TRUE(white(392, 400));
    EXPECT_FALSE(white(600, 400));
    EXPECT_FALSE(white(808, 400));
}

}  // namespace
