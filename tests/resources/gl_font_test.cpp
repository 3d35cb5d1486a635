// Text on a real context: a test font whose image is white and opaque in
// its top-left 32 x 16 texels and transparent elsewhere, so a glyph taken
// from there draws a solid white rectangle of its own size and one read
// from the wrong rows of the image draws nothing. Lines are drawn at scale
// 1 under the HUD's projection (window pixels, y downward from the top).
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/engine.h"
#include "dispatch/registry.h"
#include "resources/font.h"
#include "resources/texture_bank.h"
#include "tests/resources/font_file_writer.h"
#include "tests/resources/test_images.h"
#include "tests/support/headless_gl_fixture.h"

namespace {

using Runs = std::vector<std::pair<int, int>>;  // [first, end) of lit columns

// 'H' takes the image's rows 8 to 23, white above row 16 and clear below;
// 'A' 8 x 16 advancing 12, 'B' 4 x 16 advancing 6, 'C' twice (2 wide,
// advancing 5); kerning A-B -2 (and a later A-B pair that must not count).
std::string testFontFile() {
    return FontFileWriter()
        .chars({glyph('A', 0, 0, 8, 16, 0, 0, 12), glyph('B', 8, 0, 4, 16, 0, 0, 6),
                glyph('C', 12, 0, 2, 16, 0, 0, 5), glyph('C', 14, 0, 2, 16, 0, 0, 5),
                glyph('P', 16, 0, 8, 16, 2, 3, 12), glyph('H', 24, 8, 8, 16, 0, 0, 12)})
        .kerning({{'A', 'B', -2}, {'A', 'B', 20}, {'B', 'A', 7}})
        .bytes();
}

class GlFont : public HeadlessGlTest {
protected:
    void writeFont(const std::string& fnt, bool image = true) {
        std::ofstream(temp.file("font.fnt"), std::ios::binary) << fnt;
        if (image) {
            ASSERT_TRUE(writeImage(temp.file("font.png"), 64, 64, 32, [](int x, int y) {
                return x < 32 && y < 16 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 0};
            }));
        }
        loadFont(e());
    }
    // Clears to black and draws `text` with its pen at (100, 100).
    void drawLine(const char* text) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, e().windowWidth, e().windowHeight, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        drawText(e(), 100, 100, 0, 1, 1, text, 1, 1, 1, 1);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glDisable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_CULL_FACE);
        glEnable(GL_DEPTH_TEST);
    }
    // White at window pixel (x, y), y counted down from the top.
    bool white(int x, int y) {
        unsigned char rgb[3];
        readPixel(x, e().windowHeight - 1 - y, rgb);
        return rgb[0] > 250 && rgb[1] > 250 && rgb[2] > 250;
    }
    int level(int x, int y) {
        unsigned char rgb[3];
        readPixel(x, e().windowHeight - 1 - y, rgb);
        return rgb[0];
    }
    bool anyLit() {
        std::vector<unsigned char> p(size_t(e().windowWidth) * e().windowHeight * 3);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, e().windowWidth, e().windowHeight, GL_RGB, GL_UNSIGNED_BYTE, p.data());
        for (unsigned char v : p)
            if (v != 0) return true;
        return false;
    }
    // The runs of white columns on row y (from the top).
    Runs runs(int y) {
        std::vector<unsigned char> row(size_t(e().windowWidth) * 3);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, e().windowHeight - 1 - y, e().windowWidth, 1, GL_RGB, GL_UNSIGNED_BYTE, row.data());
        Runs out;
        for (int x = 0; x < e().windowWidth; ++x) {
            bool lit = row[3 * x] > 250;
            if (lit && (out.empty() || out.back().second != x))
                out.push_back({x, x + 1});
            else if (lit)
                out.back().second = x + 1;
        }
        return out;
    }
};

TEST_F(GlFont, AGlyphIsItsRectangleBelowAndRightOfThePen) {
    writeFont(testFontFile());
    ASSERT_TRUE(fontReady(e()));
    drawLine("P");
    // Offset (2, 3), 8 x 16, y downward.
    EXPECT_EQ(runs(110), (Runs{{102, 110}}));
    EXPECT_TRUE(white(105, 103)) << "top row";
    // The bottom row borders the image's transparent texels, which the
    // texture filter blends in a little.
    EXPECT_GT(level(105, 118), 100) << "bottom row";
    EXPECT_EQ(level(105, 102), 0) << "above the glyph";
    EXPECT_EQ(level(105, 119), 0) << "below the glyph";
}

TEST_F(GlFont, AGlyphShowsItsTexelsUpright) {
    writeFont(testFontFile());
    drawLine("H");
    EXPECT_TRUE(white(104, 101)) << "the glyph's upper half is the image's white rows";
    EXPECT_TRUE(white(104, 106));
    EXPECT_EQ(level(104, 109), 0) << "its lower half the clear rows below them";
    EXPECT_EQ(level(104, 114), 0);
}

TEST_F(GlFont, PenKerningDuplicatesAndSkippedCharacters) {
    writeFont(testFontFile());
    struct Case {
        const char* text;
        Runs glyphs;
        int triangles;
    };
    const Case cases[] = {
        {"AA", {{100, 108}, {112, 120}}, 4},
        {"AB", {{100, 108}, {110, 114}}, 4},   // the first A-B pair only
        {"BA", {{100, 104}, {113, 121}}, 4},   // B-A +7
        {"A B", {{100, 108}, {112, 116}}, 4},  // no record for space: no advance, no A-B kerning
        {"A\xc2"
         "B",
         {{100, 108}, {112, 116}},
         4},                                              // codes above 127 are never drawn
        {"CA", {{100, 102}, {105, 107}, {110, 118}}, 6},  // both C records, the pen moving after each
        {"", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        e().trianglesDrawn = 0;
        drawLine(c.text);
        EXPECT_EQ(runs(108), c.glyphs);
        EXPECT_EQ(e().trianglesDrawn, c.triangles);
    }
}

TEST_F(GlFont, NoTextWithoutAGlyphFileOrWithoutItsImage) {
    struct Case {
        const char* name;
        bool fnt, image;
        std::string bytes;
    };
    const Case cases[] = {
        {"no font.fnt", false, true, ""},
        {"font.fnt without its image", true, false, testFontFile()},
        {"a refused font.fnt", true, true, FontFileWriter().blockSized(4, 3, "").bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(temp.file("font.fnt").c_str());
        std::remove(temp.file("font.png").c_str());
        if (c.fnt)
            writeFont(c.bytes, c.image);
        else {
            ASSERT_TRUE(writeSolid(temp.file("font.png"), 64, 64, {255, 255, 255, 255}, 32));
            loadFont(e());
        }
        EXPECT_FALSE(fontReady(e()));
        e().trianglesDrawn = 0;
        drawLine("AB");
        EXPECT_FALSE(anyLit());
        EXPECT_EQ(e().trianglesDrawn, 0);
    }
}

TEST_F(GlFont, TheFontTakesSlotZeroAndCleanupFreesIt) {
    writeFont(testFontFile());
    EXPECT_TRUE(e().textures[0].used);
    EXPECT_EQ(e().fontTexture, 0);
    EXPECT_EQ(e().fontCharCount, 6);
    EXPECT_EQ(e().fontKerningCount, 3);
    std::vector<unsigned char> grey(64 * 64 * 3, 128);
    EXPECT_EQ(createBufferTexture(e(), grey.data(), 64, 64, GL_REPEAT), 1) << "numbering from 1 is unchanged";
    loadFont(e());
    EXPECT_TRUE(fontReady(e())) << "a second load replaces the first";
    EXPECT_TRUE(e().textures[1].used);

    removeAllElements(e());  // what "cleanup" runs
    EXPECT_FALSE(e().textures[0].used);
    EXPECT_EQ(e().fontChars, nullptr);
    EXPECT_EQ(e().fontKerning, nullptr);
    EXPECT_EQ(e().fontCharCount + e().fontKerningCount, 0);
    drawLine("AB");
    EXPECT_FALSE(anyLit()) << "no text until a restart";
    // A texture made later takes slot 1 or above, never the font's.
    EXPECT_GE(createBufferTexture(e(), grey.data(), 64, 64, GL_REPEAT), 1);
    EXPECT_FALSE(e().textures[0].used);
    drawLine("AB");
    EXPECT_FALSE(anyLit());
}

}  // namespace
