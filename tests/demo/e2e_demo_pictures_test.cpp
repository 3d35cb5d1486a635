// End to end: the README's pictures of the demo are what the demo shows.
// The demo plays, as tools/make_demo_screenshots.sh plays it, up to its
// endless loop and then the views of tools/demo_views.txt, headless on the
// 20 ms fixed step with seed 1, once, in a view of 300 x 200 pixels (a
// sixteenth of the pictures' pixels, so the run takes seconds); each
// screenshot and its docs/demo-N.png are shrunk to the same thumbnail of
// 60 x 40 block averages and must match. Block averages absorb the view's
// smaller size and the small per-pixel differences of a driver or a retuned
// blur; a moved camera, a changed colour, a lost effect or views taken a
// second earlier or later move whole blocks and fail. After a deliberate
// change to the demo or an effect, tools/make_demo_screenshots.sh takes the
// pictures again.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "tests/demo/demo_data.h"
#include "tests/support/engine_process.h"

namespace {

// Headless on the 20 ms fixed step with seed 1, as the pictures were taken.
class DemoPictures : public EngineProcess {
protected:
    DemoPictures() { reproducible = true; }
};

constexpr unsigned thumbWidth = 60, thumbHeight = 40;
constexpr unsigned viewWidth = 300, viewHeight = 200;

// Averages of the thumbWidth x thumbHeight blocks of an RGB image whose
// sides are multiples of them (R, G, B per block).
std::vector<double> thumbnail(FIBITMAP* image) {
    const unsigned bw = FreeImage_GetWidth(image) / thumbWidth, bh = FreeImage_GetHeight(image) / thumbHeight;
    std::vector<double> out(size_t(thumbWidth) * thumbHeight * 3, 0.0);
    for (unsigned y = 0; y < thumbHeight * bh; ++y)
        for (unsigned x = 0; x < thumbWidth * bw; ++x) {
            RGBQUAD c{};
            FreeImage_GetPixelColor(image, x, y, &c);
            double* b = &out[(size_t(y / bh) * thumbWidth + x / bw) * 3];
            b[0] += c.rgbRed;
            b[1] += c.rgbGreen;
            b[2] += c.rgbBlue;
        }
    for (double& v : out) v /= double(bw) * bh;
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
    const std::string view =
        "scene size(" + std::to_string(viewWidth) + ", " + std::to_string(viewHeight) + ");\n";
    start(view + demo + readText(std::string(TESSARK_SOURCE_DIR) + "/tools/demo_views.txt"));
    ASSERT_EQ(waitExit(std::chrono::seconds(110)), 0) << standardOutput();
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
        ASSERT_EQ(FreeImage_GetWidth(a), viewWidth);
        ASSERT_EQ(FreeImage_GetHeight(a), viewHeight);
        ASSERT_EQ(FreeImage_GetWidth(b) % thumbWidth, 0u);
        ASSERT_EQ(FreeImage_GetHeight(b) % thumbHeight, 0u);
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
        EXPECT_LT(mean, 2.0) << "the frame drifted from the picture on average (worst block channel " << worst
                             << ")";
        EXPECT_LT(off, ta.size() / 100) << "more than 1% of the block channels changed visibly";
    }
}

}  // namespace
