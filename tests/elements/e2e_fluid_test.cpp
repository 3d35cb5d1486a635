// End to end: a fluid played by the real binary on a 16 x 16 grid ten units
// in front of the camera, seen edge-on: flat it covers no pixel; a
// perturbation sends waves that cover rows off the horizon.
#include <cstdio>
#include <string>

#include "tests/elements/grid_model.h"
#include "tests/support/engine_process.h"

namespace {

class FluidScene : public EngineProcess {
protected:
    FluidScene() { reproducible = true; }
};

TEST_F(FluidScene, APerturbationRisesAnUntouchedFluidStaysFlat) {
    struct Case {
        const char* what;
        std::string touch;
        bool raised;
    } cases[] = {
        {"untouched", "", false},
        {"perturbed at the centre", "fluide f addperturb(8, 8, 20);\n", true},
    };
    writeGridModel(folder + "grid.obj", 16, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove((folder + "screen1.png").c_str());
        ASSERT_EQ(play("g = load(\"grid\");\n"
                       "object g diffuse(1, 1, 1);\n"
                       "object g position(0, 0, 10);\n"
                       "object g cull 2;\n"
                       "object g active 1;\n"
                       "f = new cFluide(g);\n"
                       "fluide f active 1;\n" +
                       c.touch +
                       "sleep 300;\n"
                       "fluide f active 0;\n"
                       "sleep 150;\nscene save;\nscene stop;\n"),
                  0)
            << standardOutput();
        const int covered = pixelsOffTheHorizon(folder + "screen1.png");
        ASSERT_GE(covered, 0) << "no screenshot";
        if (c.raised)
            EXPECT_GT(covered, 1000);
        else
            EXPECT_EQ(covered, 0);
    }
}

}  // namespace
