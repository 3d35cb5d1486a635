// End to end: the real binary with --watch on a data folder whose script is
// overwritten while it runs: a new scene, a text with a syntax error (kept
// scene, message and caret on standard output, red error text in a
// screenshot), and the fixed text. The test font draws every character as
// a solid rectangle, so the error text is a row of red blocks at the top
// left.
#include <chrono>
#include <string>
#include <thread>

#include "tests/resources/font_file_writer.h"
#include "tests/resources/test_images.h"
#include "tests/support/engine_process.h"
#include "tests/support/x_window.h"

namespace {

using std::chrono::seconds;

std::string printable() {
    std::string codes;
    for (char c = 33; c < 127; ++c) codes += c;
    return codes;
}

class ScriptWatch : public EngineProcess {
protected:
    void SetUp() override {
        EngineProcess::SetUp();
        writeFile("font.fnt", solidGlyphFile(printable(), 20, 30, 25));
        ASSERT_TRUE(writeSolid(folder + "font.png", 64, 64, {255, 255, 255, 255}, 32));
        options = {"--watch"};
    }
    // Pixel (x, y) of screen<n>.png, y counted from the top.
    RGBQUAD at(int n, int x, int y) { return pixelAt(n, x, 799 - y); }
    static bool isRed(RGBQUAD c) { return c.rgbRed > 200 && c.rgbGreen < 100 && c.rgbBlue < 100; }
    static bool isGreen(RGBQUAD c) { return c.rgbGreen > 200 && c.rgbRed < 50 && c.rgbBlue < 50; }
    static bool isBlue(RGBQUAD c) { return c.rgbBlue > 200 && c.rgbRed < 50 && c.rgbGreen < 50; }
    static bool isDark(RGBQUAD c) { return c.rgbRed < 64 && c.rgbGreen < 64 && c.rgbBlue < 64; }
    bool stillRunning() { return waitExit(std::chrono::milliseconds(0)) == -1; }
    // Waits until standard output holds `text`.
    bool waitForOutput(const std::string& text, seconds limit) {
        auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            if (standardOutput().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};

TEST_F(ScriptWatch, SavingReplacesTheSceneAndABrokenTextShowsItsErrorOverTheKeptScene) {
    start("scene color(1, 0, 0);\nscene save;\n");
    ASSERT_TRUE(waitForFile("screen1.png", seconds(30)));
    EXPECT_TRUE(isRed(centre(1)));

    writeFile("script.txt", "scene color(0, 1, 0);\nscene save;\n");
    ASSERT_TRUE(waitForFile("screen2.png", seconds(30)));
    EXPECT_TRUE(isGreen(centre(2)));
    EXPECT_TRUE(stillRunning());

    writeFile("script.txt", "scene color(0, 0, 1);\nscene = ;\n");
    ASSERT_TRUE(
        waitForOutput("Script error\nline 2: syntax error\n2 | scene = ;\n  |       ^\n", seconds(30)));
    unsigned long window = findWindow(pid);
    ASSERT_NE(window, 0u) << "no window";
    pressKey(window, "g");
    ASSERT_TRUE(waitForFile("screen3.png", seconds(30)));
    EXPECT_TRUE(isGreen(centre(3))) << "the running scene is kept";
    EXPECT_TRUE(isRed(at(3, 15, 18))) << "the first character of the error text";
    EXPECT_TRUE(isDark(at(3, 5, 18))) << "left of the text: the dark panel behind it";
    EXPECT_TRUE(isGreen(at(3, 1100, 18))) << "right of the panel";
    EXPECT_TRUE(stillRunning());

    writeFile("script.txt", "scene color(0, 0, 1);\nscene save;\n");
    ASSERT_TRUE(waitForFile("screen4.png", seconds(30)));
    EXPECT_TRUE(isBlue(centre(4)));
    EXPECT_TRUE(isBlue(at(4, 15, 18))) << "the error text is gone";
    pressKey(window, "Escape");
    EXPECT_EQ(waitExit(seconds(20)), 0);
}

}  // namespace
