// End to end: runs under the fixed step are a pure function of the data
// folder and the options. Headless, so no X server takes part.
#include <fstream>

#include "tests/support/headless_run.h"

namespace {

const char* quadObj = "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nf 1 2 3\nf 1 3 4\n";

class Lockstep : public HeadlessRun {};

// A camera path, a fade, a texture view and, from 400 ms on, particles born
// at random places.
const char* animatedScene =
    "q = load(\"quad\");\n"
    "object q diffuse(1, 1, 1);\n"
    "object q position(0, 0, 10);\n"
    "object q active 1;\n"
    "f = new cFramer(-1);\n"
    "framer f totalkeys(2, 30);\n"
    "framer f position(1, 3, 0, 0);\n"
    "framer f start;\n"
    "scene fade(0, 0, 1, 0, 0.01);\n"
    "v = new cTexgfx(q);\n"
    "texgfx v active 1;\n"
    "sleep 400;\n"
    "p = new cParticle(-1);\n"
    "particle p total 40;\n"
    "particle p position(0, 0, 10);\n"
    "particle p volume(6, 4, 0);\n"
    "particle p size 0.3;\n"
    "particle p rgb1(1, 0, 0);\n"
    "particle p rgb2(1, 0, 0);\n"
    "particle p active 1;\n"
    "sleep 100000;\n";

TEST_F(Lockstep, TheSameSeedGivesTheSameFramesAndAnotherSeedOnlyOtherParticles) {
    writeFile("quad.obj", quadObj);
    const std::vector<std::string> base = {"--headless", "--fixed-step", "20", "--frames", "60", "--hash"};
    auto withSeed = [&](const char* seed) {
        std::vector<std::string> o = base;
        o.push_back("--seed");
        o.push_back(seed);
        return o;
    };
    ASSERT_EQ(run(animatedScene, withSeed("7")), 0) << standardError();
    const auto first = hashes();
    ASSERT_EQ(first.size(), 60u) << standardOutput();
    EXPECT_EQ(first.begin()->second.substr(0, 8), "time 20 ") << "frame 1 is one step after the start";
    ASSERT_EQ(run(animatedScene, withSeed("7")), 0) << standardError();
    EXPECT_EQ(hashes(), first) << "two runs with one seed";
    ASSERT_EQ(run(animatedScene, withSeed("8")), 0) << standardError();
    const auto other = hashes();
    ASSERT_EQ(other.size(), 60u);
    // The load's answer comes with frame 1 (20 ms), so the sleep ends at
    // 420 ms, frame 21; "new" waits for its answer too, and the particles
    // are switched on by frame 23 and drawn from frame 24.
    for (int frame = 1; frame <= 23; ++frame)
        EXPECT_EQ(other.at(frame), first.at(frame)) << "frame " << frame;
    for (int frame = 24; frame <= 60; ++frame)
        EXPECT_NE(other.at(frame), first.at(frame)) << "frame " << frame;
    // The camera path and the fade move on: frames differ from each other.
    EXPECT_NE(first.at(2), first.at(10));
}

// x = time / 100 - 5: one unit per 100 ms, at the view's centre at 500 ms.
const char* movingQuad =
    "q = load(\"quad\");\n"
    "object q diffuse(1, 1, 1);\n"
    "object q active 1;\n"
    "while (1) {\n"
    "    object q position(time / 100 - 5, 0, 10);\n"
    "    sleep 10;\n"
    "}\n";

TEST_F(Lockstep, AnObjectMovedByTheClockIsWhereTheArithmeticPutsIt) {
    writeFile("quad.obj", quadObj);
    const std::string coarse = temp.file("coarse"), fine = temp.file("fine");
    ASSERT_EQ(run(movingQuad, {"--headless", "--fixed-step", "50", "--frames", "10", "--record", coarse}), 0)
        << standardError();
    ASSERT_EQ(run(movingQuad, {"--headless", "--fixed-step", "10", "--frames", "50", "--record", fine}), 0)
        << standardError();
    FIBITMAP* atCoarse = loadFrame(coarse, 10);
    FIBITMAP* atFine = loadFrame(fine, 50);
    FIBITMAP* before = loadFrame(coarse, 9);
    ASSERT_NE(atCoarse, nullptr);
    ASSERT_NE(atFine, nullptr);
    ASSERT_NE(before, nullptr);
    // At 500 ms the 2 x 2 quad at distance 10 is centred: 139 pixels wide
    // (60 degree field on 800 rows), so it spans x 531 to 669.
    for (FIBITMAP* image : {atCoarse, atFine}) {
        EXPECT_EQ(pixelOf(image, 600, 400).rgbRed, 255);
        EXPECT_EQ(pixelOf(image, 535, 400).rgbRed, 255);
        EXPECT_EQ(pixelOf(image, 665, 400).rgbRed, 255);
        EXPECT_EQ(pixelOf(image, 525, 400).rgbRed, 0);
        EXPECT_EQ(pixelOf(image, 675, 400).rgbRed, 0);
    }
    EXPECT_TRUE(samePixels(atCoarse, atFine)) << "frame 10 at 50 ms equals frame 50 at 10 ms";
    // Half a unit (35 pixels) to the left at 450 ms.
    EXPECT_EQ(pixelOf(before, 665, 400).rgbRed, 0);
    EXPECT_EQ(pixelOf(before, 500, 400).rgbRed, 255);
    for (FIBITMAP* image : {atCoarse, atFine, before}) FreeImage_Unload(image);
}

}  // namespace
