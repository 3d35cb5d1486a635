// End to end: the answers of registry statements reach the script played by
// the real binary; the test reads them from the pixels of a screenshot.
#include "tests/support/engine_process.h"

namespace {

class ScriptRun : public EngineProcess {
protected:
    ScriptRun() { reproducible = true; }
};

TEST_F(ScriptRun, RegistryResultsReachTheScript) {
    // Each channel shows one answer: red the camera status, green a texture
    // load's slot, blue the result of a delete.
    FIBITMAP* dib = FreeImage_Allocate(64, 64, 24);
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, dib, (folder + "stone.png").c_str(), 0));
    FreeImage_Unload(dib);
    ASSERT_EQ(play("scene position(10, 20, 30);\n"
                   "x = status cCamPX(0);\n"
                   "t = load(\"stone\");\n"
                   "t2 = load(\"stone\");\n"
                   "d = delete cObject(3);\n"
                   "r = 0; g = 0; b = 0;\n"
                   "if (x == -10) r = 1;\n"
                   "if (t == 1 && t2 == 1) g = 1;\n"
                   "if (d == 1) b = 1;\n"
                   "scene color(r, g, b);\n"
                   "scene save;\n"
                   "scene stop;\n"),
              0);
    RGBQUAD c = centre(1);
    EXPECT_EQ(c.rgbRed, 255) << "status cCamPX";
    EXPECT_EQ(c.rgbGreen, 255) << "load of an image";
    EXPECT_EQ(c.rgbBlue, 255) << "delete";
}

}  // namespace
