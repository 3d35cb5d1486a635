// End to end: water played by the real binary on a 16 x 16 grid ten units
// in front of the camera, seen edge-on: flat it covers no pixel, raised it
// covers rows above and below the horizon.
#include <cstdio>
#include <string>

#include "tests/elements/grid_model.h"
#include "tests/support/engine_process.h"

namespace {

class WaterScene : public EngineProcess {
protected:
    WaterScene() { reproducible = true; }
};

TEST_F(WaterScene, RaisedOnlyWhenTheWaterMovesAnActiveGrid) {
    struct Case {
        const char* what;
        bool degenerate;
        std::string before, after;  // commands before the water runs and after it stops
        bool raised;
    } cases[] = {
        {"default water", false, "", "", true},
        {"drops of height 0", false, "water w wave(0, 0, 0.02);\n", "", false},
        {"the object inactive while the water runs", false, "object g active 0;\n", "object g active 1;\n",
         false},
        {"degenerate triangles", true, "", "", false},
        {"degenerate triangles rewritten as the grid", true, "water w sorttriangles;\n", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeGridModel(folder + "grid.obj", 16, c.degenerate);
        std::remove((folder + "screen1.png").c_str());
        ASSERT_EQ(play("g = load(\"grid\");\n"
                       "object g diffuse(1, 1, 1);\n"
                       "object g position(0, 0, 10);\n"
                       "object g cull 2;\n"
                       "object g active 1;\n"
                       "w = new cWater(g);\n" +
                       c.before +
                       "water w active 1;\n"
                       "sleep 400;\n"
                       "water w active 0;\n" +
                       c.after + "sleep 150;\nscene save;\nscene stop;\n"),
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
