// The generated font on a real context: a HUD line drawn with it lights
// pixels inside the box its records give the text, and only there.
#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "core/engine.h"
#include "resources/font.h"
#include "resources/font_file.h"
#include "tests/support/headless_gl_fixture.h"
#include "view/hud.h"

namespace {

// Builds the same text box twice: once on paper by walking the glyph and kerning records as a pen
// would, once on screen by drawing the HUD and reading the back buffer. The engine's counters are
// fixed first so the formatted line is known, and that one string feeds the paper walk. Each lit
// pixel is then sorted into inside or outside the box.
class GlMadeFont : public HeadlessGlTest {};

TEST_F(GlMadeFont, AHudLineLightsPixelsInsideTheTextsBoxOnly) {
    for (const char* name : {"font.png", "font.fnt"})
        std::filesystem::copy_file(std::string(TESSARK_DATA_DIR) + "/" + name, temp.file(name));
    loadFont(e());
    ASSERT_TRUE(fontReady(e()));
    e().trianglesDrawn = 120458;
    e().fps = 60;
    char text[64];
    formatHudLine(e(), text, sizeof text);
    ASSERT_EQ(std::string(text).rfind("120458 @60", 0), 0u) << "the numbers come first";

    // The text's box from its records, as drawText places them.
    int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN, pen = 0;
    for (const char* p = text; *p; ++p) {
        for (int32_t i = 0; i < e().fontCharCount; ++i) {
            const FontChar& c = e().fontChars[i];
            if (c.id != static_cast<unsigned char>(*p)) continue;
            // An empty glyph adds nothing to the box but still moves the pen below.
            if (c.width > 0 && c.height > 0) {
                left = std::min(left, pen + c.xOffset);
                right = std::max(right, pen + c.xOffset + c.width);
                top = std::min(top, int(c.yOffset));
                bottom = std::max(bottom, c.yOffset + c.height);
            }
            pen += c.xAdvance;
            // The test on p[1] stops the last character from pairing with the terminator; the
            // first matching pair wins.
            for (int32_t k = 0; p[1] && k < e().fontKerningCount; ++k)
                if (e().fontKerning[k].first == c.id &&
                    e().fontKerning[k].second == static_cast<unsigned char>(p[1])) {
                    pen += e().fontKerning[k].amount;
                    break;
                }
        }
    }
    // If no character matched a visible record, left is still INT_MAX and right INT_MIN, so this
    // stops the test.
    ASSERT_LT(left, right);
    // Window pixels (y from the top) at the HUD's origin (10, 10) and scale
    // 0.6, one pixel of filtering around.
    const int x0 = 10 + int(0.6 * left) - 1, x1 = 10 + int(0.6 * right + 0.999) + 1;
    // The far edge rounds up and is exclusive: a bottom of 30 gives 10 + int(18.999) + 1 = 29.
    const int y0 = 10 + int(0.6 * top) - 1, y1 = 10 + int(0.6 * bottom + 0.999) + 1;

    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    drawHud(e());
    const int w = e().windowWidth, h = e().windowHeight;
    std::vector<unsigned char> rgb(size_t(w) * h * 3);
    glReadBuffer(GL_BACK);
    // With the default alignment of 4, rows whose 3 * w is not a multiple of 4 would be padded and
    // run past the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    int inside = 0, outside = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // OpenGL returns the bottom row first, so y = 0 reads row h - 1.
            const unsigned char* p = rgb.data() + 3 * (size_t(h - 1 - y) * w + x);
            if (p[0] + p[1] + p[2] == 0) continue;
            EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << "white text, grey at its edges";
            (x >= x0 && x < x1 && y >= y0 && y < y1 ? inside : outside) += 1;
        }
    EXPECT_EQ(outside, 0) << "box " << x0 << ".." << x1 << " x " << y0 << ".." << y1;
    EXPECT_GT(inside, (x1 - x0) * (y1 - y0) / 10) << "the text is drawn";
}

}  // namespace
