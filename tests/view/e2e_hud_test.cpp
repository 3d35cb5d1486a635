// End to end: the HUD key and the grab key sent to the real binary with
// xdotool, on an empty scene, with a test font whose image is white and
// opaque everywhere: each glyph draws a solid white rectangle. The first
// HUD line of an empty scene starts with "0" (no triangles).
#include <chrono>
#include <string>

#include "tests/resources/font_file_writer.h"
#include "tests/resources/test_images.h"
#include "tests/support/engine_process.h"
#include "tests/support/x_window.h"

namespace {

// '0' is 20 x 30 texels with no offset: at the HUD's (10, 10) and scale 0.6
// it covers x 10 .. 21 and y 10 .. 27 from the top of the window.
std::string hudFont() { return solidGlyphFile("0123456789@", 20, 30, 25); }

class Hud : public EngineProcess {
protected:
    // Starts the engine, sends the grab key (screen1.png without the HUD),
    // then the HUD and grab keys (screen2.png), then the quit key; expects
    // both screenshots and the exit status 0.
    void grabWithoutAndWithHud() {
        start();
        unsigned long window = findWindow(pid);
        ASSERT_NE(window, 0u) << "no window";
        pressKey(window, "g");
        ASSERT_TRUE(waitForFile("screen1.png", std::chrono::seconds(20)));
        pressKey(window, "f g");
        ASSERT_TRUE(waitForFile("screen2.png", std::chrono::seconds(20)));
        pressKey(window, "Escape");
        EXPECT_EQ(waitExit(std::chrono::seconds(20)), 0);
    }
    // Pixel (x, y) of screen<n>.png, y counted from the top, is white.
    bool white(int n, int x, int y) {
        RGBQUAD c = pixelAt(n, x, 799 - y);
        return c.rgbRed == 255 && c.rgbGreen == 255 && c.rgbBlue == 255;
    }
    bool black(int n, int x, int y) {
        RGBQUAD c = pixelAt(n, x, 799 - y);
        return c.rgbRed == 0 && c.rgbGreen == 0 && c.rgbBlue == 0;
    }
};

TEST_F(Hud, TheHudKeyShowsTheFirstGlyphBelowAndRightOfTheHudOrigin) {
    writeFile("font.fnt", hudFont());
    ASSERT_TRUE(writeSolid(folder + "font.png", 64, 64, {255, 255, 255, 255}, 32));
    grabWithoutAndWithHud();
    EXPECT_TRUE(black(1, 15, 18)) << "no HUD before the key";
    EXPECT_TRUE(white(2, 15, 18)) << "inside the first glyph";
    EXPECT_TRUE(white(2, 10, 10)) << "its top-left pixel";
    EXPECT_TRUE(white(2, 21, 27)) << "its bottom-right pixel";
    EXPECT_TRUE(black(2, 15, 28)) << "the row just below it: y grows downward";
    EXPECT_TRUE(black(2, 15, 9)) << "the row just above it";
    EXPECT_TRUE(black(2, 9, 18)) << "left of it";
}

TEST_F(Hud, WithoutAFontTheHudKeyDrawsNothingAndTheEngineRunsOn) {
    ASSERT_TRUE(writeSolid(folder + "font.png", 64, 64, {255, 255, 255, 255}, 32));
    grabWithoutAndWithHud();
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x) ASSERT_TRUE(black(2, x, y)) << x << ", " << y;
}

}  // namespace
