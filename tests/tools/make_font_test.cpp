// The font generator: its output in the build's data folder read back with
// the engine's reader and checked against the image, and the generator run
// again on the same input and on bad input.
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "resources/font_file.h"
#include "tests/support/temp_folder.h"

namespace {

// Checks the generator from two sides. The font already in the data folder is parsed and compared
// texel by texel with its image, while the other tests start the program through a shell and look
// at its exit status, its error text and the files it leaves. The byte comparison ties the two
// together: a fresh run must reproduce the data folder's files.
const std::string dataDir = TESSARK_DATA_DIR;
const std::string dejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A file that cannot be opened reads as an empty string.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs make_font with `arguments`; its exit status, and its standard error
// in *error.
int makeFont(const std::string& arguments, std::string* error) {
    TempFolder temp("tessark-make-font");
    const std::string errors = temp.file("stderr");
    // The shell splits the arguments at spaces, so paths are passed unquoted, and the redirection
    // catches the program's standard error.
    const int status = std::system((std::string(MAKE_FONT) + " " + arguments + " 2>" + errors).c_str());
    *error = readAll(errors);
    // A shell that did not exit normally gives -1, which matches neither of the statuses the tests
    // expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A power of two shares no bit with its predecessor: 128 & 127 is 0, but 96 & 95 is 64. Sides
// below 64 are refused as well.
bool powerOfTwo(unsigned n) { return n >= 64 && (n & (n - 1)) == 0; }

TEST(MakeFont, TheGeneratedFontHasEveryPrintableCharacterInsideItsImage) {
    const std::string fnt = readAll(dataDir + "/font.fnt");
    FontTables t;
    ASSERT_TRUE(readFontFile(reinterpret_cast<const uint8_t*>(fnt.data()), fnt.size(), t));
    FIBITMAP* image = FreeImage_Load(FIF_PNG, (dataDir + "/font.png").c_str(), 0);
    ASSERT_NE(image, nullptr);
    const unsigned w = FreeImage_GetWidth(image), h = FreeImage_GetHeight(image);
    EXPECT_TRUE(powerOfTwo(w) && powerOfTwo(h)) << w << " x " << h;
    // The alpha checks below need four channels, so any other depth ends the test.
    ASSERT_EQ(FreeImage_GetBPP(image), 32u);

    // Which texels lie inside a glyph rectangle.
    std::vector<bool> covered(size_t(w) * h, false);
    int records[128] = {};
    for (int32_t i = 0; i < t.charCount; ++i) {
        const FontChar& c = t.chars[i];
        // Must come before the code is used as an index into the 128 counters.
        ASSERT_LT(c.id, 128);
        ++records[c.id];
        SCOPED_TRACE(std::string(1, static_cast<char>(c.id)));
        EXPECT_LE(c.x + c.width, int(w));
        EXPECT_LE(c.y + c.height, int(h));
        EXPECT_GT(c.xAdvance, 0);
        bool inked = false;
        // The extra limits on y and x keep the accesses in range even when a rectangle check above
        // has failed, since those do not stop the test.
        for (int y = c.y; y < c.y + c.height && y < int(h); ++y)
            for (int x = c.x; x < c.x + c.width && x < int(w); ++x) {
                covered[size_t(y) * w + x] = true;
                RGBQUAD p;
                FreeImage_GetPixelColor(image, x, h - 1 - y, &p);  // y from the top
                EXPECT_EQ(p.rgbRed + p.rgbGreen + p.rgbBlue, 3 * 255) << "glyphs are white";
                inked |= p.rgbReserved > 0;
            }
        if (c.id != ' ') {
            EXPECT_TRUE(inked) << "the glyph's coverage lies in its rectangle";
        }
    }
    // A count of 0 means a missing character, 2 a repeated one.
    for (int c = 32; c <= 126; ++c) EXPECT_EQ(records[c], 1) << "character " << c;
    int stray = 0;
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            RGBQUAD p;
            FreeImage_GetPixelColor(image, x, h - 1 - y, &p);
            // Ink outside the rectangles would never be drawn with its own glyph and could show at
            // the edge of a neighbour.
            if (!covered[size_t(y) * w + x] && p.rgbReserved != 0) ++stray;
        }
    EXPECT_EQ(stray, 0) << "coverage outside every glyph rectangle";
    // Kerning pairs, when FreeType gave any, are between printable characters.
    for (int32_t i = 0; i < t.kerningCount; ++i) {
        EXPECT_TRUE(t.kerning[i].first >= 32 && t.kerning[i].first <= 126);
        EXPECT_TRUE(t.kerning[i].second >= 32 && t.kerning[i].second <= 126);
        EXPECT_NE(t.kerning[i].amount, 0);
    }
    FreeImage_Unload(image);
    freeFontTables(t);
}

TEST(MakeFont, TheSameInputGivesTheSameBytes) {
    TempFolder out("tessark-font");
    std::string error;
    // Font and pixel size must equal those the data folder's font was made with, or the bytes
    // differ.
    ASSERT_EQ(makeFont(dejaVu + " 48 " + out.path(), &error), 0) << error;
    EXPECT_TRUE(readAll(out.file("font.fnt")) == readAll(dataDir + "/font.fnt"));
    EXPECT_TRUE(readAll(out.file("font.png")) == readAll(dataDir + "/font.png"));
    // The generator writes under this name and renames the file when it is complete.
    EXPECT_FALSE(std::ifstream(out.file("font.png.part")).good()) << "no temporary file left";
}

TEST(MakeFont, BadInputFailsWithOneLine) {
    TempFolder out("tessark-font");
    // Each case stops at a different check: opening the font, the lower size limit, the characters
    // left after the number, writing the output, and the argument count.
    const std::string cases[] = {
        out.path() + "/none.ttf 48 " + out.path(),  // no such font
        dejaVu + " 0 " + out.path(),                // no pixel size
        dejaVu + " 48x " + out.path(),
        dejaVu + " 48 " + out.path() + "/missing",  // no such folder
        dejaVu + " 48",                             // too few arguments
    };
    for (const std::string& arguments : cases) {
        SCOPED_TRACE(arguments);
        std::string error;
        EXPECT_EQ(makeFont(arguments, &error), 1);
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    }
    EXPECT_FALSE(std::ifstream(out.file("font.fnt")).good());
}

}  // namespace
