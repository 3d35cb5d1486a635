// The scene of the effects' end-to-end tests: a 2 x 2 quad "tquad" facing
// the camera, a white and a grey image, and helpers that wait for the
// render thread so that the commands after them land in a later frame.
#pragma once
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/resources/test_images.h"
#include "tests/support/engine_process.h"

class EffectScene : public EngineProcess {
protected:
    EffectScene() { reproducible = true; }
    void SetUp() override {
        EngineProcess::SetUp();
        ASSERT_TRUE(writeSolid(folder + "white.png", 64, 64, {255, 255, 255, 255}));
        ASSERT_TRUE(writeSolid(folder + "grey.png", 64, 64, {128, 128, 128, 255}));
        std::ofstream(folder + "tquad.obj") << "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n"
                                               "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                               "f 1/1 2/2 3/3\nf 1/1 3/3 4/4\n";
    }
    // A white-textured quad "q" of grey level `diffuse` at distance `z`,
    // at the centre of the window (a quad at 10 spans about 139 pixels).
    static std::string quad(float diffuse, float z = 10) {
        const std::string d = std::to_string(diffuse);
        return "tx = load(\"white\");\n"
               "q = load(\"tquad\");\n"
               "object q texture tx;\n"
               "object q diffuse(" +
               d + ", " + d + ", " + d +
               ");\n"
               "object q position(0, 0, " +
               std::to_string(z) +
               ");\n"
               "object q active 1;\n";
    }
    // A status query waits for its answer, so what follows lands in a later
    // drain, and so in a later frame, than what came before.
    static std::string nextFrame() { return "w = status cObject(0);\n"; }
    static std::string save() { return "scene save;\n" + nextFrame(); }
    int red(int screen, int x, int y) { return pixelAt(screen, x, y).rgbRed; }
};
