// End to end: the README's pictures of the demo are what the demo shows.
// The demo plays, as tools/make_demo_screenshots.sh plays it, up to its
// endless loop and then the views of tools/demo_views.txt, headless on the
// 20 ms fixed step with seed 1; each screenshot, shrunk to a thumbnail of
// 20 x 20 pixel blocks, must match the thumbnail of its docs/demo-N.png.
// Block averages absorb the small per-pixel differences of a driver or a
// retuned blur; a moved camera, a changed colour or a lost effect moves
// whole blocks and fails. After a deliberate change to the demo or an
// effect, tools/make_demo_screenshots.sh takes the pictures again.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "tests/demo/demo_data.h"
#include "tests/support/engine_process.h"

namespace {

class DemoPictures : public EngineProcess {};

constexpr unsigned block = 20;

// Averages of block x block squares of an RGB image of 1200 x 800 (R, G, B).
std::vector<double> thumbnail(FIBITMAP* image) {
    const unsigned w = FreeImage_GetWidth(image) / block, h = FreeImage_GetHeight(image) / block;
    std::vector<double> out(size_t(w) * h * 3, 0.0);
    for (unsigned y = 0; y < h * block; ++y)
        for (unsigned x = 0; x < w * block; ++x) {
            RGBQUAD c{};
            FreeImage_GetPixelColor(image, x, y, &c);
            double* b = &out[(size_t(y / block) * w + x / block) * 3];
            b[0] += c.rgbRed;
            b[1] += c.rgbGreen;
            b[2] += c.rgbBlue;
        }
    for (double& v : out) v /= block * block;
    return out;
}

std::string readText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(DemoPictures, TheDemoStillLooksAsItsPicturesShowIt) {
    copyBuildData(folder);
    std::string demo = readText(std::string(TESSARK_SOURCE_DIR) + "/Data/script.txt");
    const size_t loop = demo.find("\npattern = 4;\n");
    ASSERT_NE(loop, std::string::npos) << "the demo's endless loop starts at \"pattern = 4;\"";
    demo.resize(loop + 1);
    options = {"--headless", "--fixed-step", "20", "--seed", "1"};
    start(demo + readText(std::string(TESSARK_SOURCE_DIR) + "/tools/demo_views.txt"));
    ASSERT_EQ(waitExit(std::chrono::seconds(1140)), 0) << standardOutput();
    EXPECT_EQ(standardOutput(), "");

    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE("docs/demo-" + std::to_string(n) + ".png");
        const std::string shot = folder + "screen" + std::to_string(n) + ".png";
        const std::string picture =
            std::string(TESSARK_SOURCE_DIR) + "/docs/demo-" + std::to_string(n) + ".png";
        FIBITMAP* a = FreeImage_Load(FIF_PNG, shot.c_str(), 0);
        FIBITMAP* b = FreeImage_Load(FIF_PNG, picture.c_str(), 0);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(FreeImage_GetWidth(a), FreeImage_GetWidth(b));
        ASSERT_EQ(FreeImage_GetHeight(a), FreeImage_GetHeight(b));
        const std::vector<double> ta = thumbnail(a), tb = thumbnail(b);
        FreeImage_Unload(a);
        FreeImage_Unload(b);
        double sum = 0, worst = 0;
        size_t off = 0;  // blocks whose channel differs by more than 24
        for (size_t i = 0; i < ta.size(); ++i) {
            const double d = std::abs(ta[i] - tb[i]);
            sum += d;
            worst = std::max(worst, d);
            off += d > 24 ? 1 : 0;
        }
        const double mean = sum / double(ta.size());
        EXPECT_LT(mean, 4.0) << "the frame drifted from the picture on average (worst block channel " << worst
                             << ")";
        EXPECT_LT(off, ta.size() / 50) << "more than 2% of the blocks changed visibly";
    }
}

}  // namespace
