// End to end: recorded frames and frame hashes, headless and in a window.
#include <filesystem>

#include "tests/support/headless_run.h"

namespace {

class FrameOutput : public HeadlessRun {};

const char* quadObj = "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nf 1 2 3\nf 1 3 4\n";

// A lit, textured-looking static scene: a coloured quad on a grey background.
const char* staticScene =
    "scene color(0.25, 0.5, 0.75);\n"
    "q = load(\"quad\");\n"
    "object q diffuse(1, 0.5, 0);\n"
    "object q position(1, 0.5, 8);\n"
    "object q rotation(0, 30, 10);\n"
    "object q active 1;\n"
    "sleep 100000;\n";

TEST_F(FrameOutput, RecordingWritesEveryFrameWithoutGapsAndTheLastIsTheScreenshot) {
    writeFile("quad.obj", quadObj);
    const std::string dir = temp.file("frames");
    // The load's answer comes with frame 1, at 20 ms; the screenshot is
    // asked for 180 ms later: frame 10 of 10 at 20 ms a step.
    ASSERT_EQ(run(std::string(staticScene)
                      .replace(std::string(staticScene).find("sleep 100000"), 12,
                               "sleep 180;\nscene save;\nsleep 100000"),
                  {"--headless", "--fixed-step", "20", "--frames", "10", "--record", dir, "--hash"}),
              0)
        << standardError();
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 10u);
    for (int n = 1; n <= 10; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "frame%06d.png", n);
        EXPECT_EQ(names[n - 1], name);
    }
    EXPECT_EQ(hashes().size(), 10u) << "one hash line a frame";
    FIBITMAP* last = loadFrame(dir, 10);
    FIBITMAP* shot = FreeImage_Load(FIF_PNG, (folder + "screen1.png").c_str(), 0);
    EXPECT_TRUE(samePixels(last, shot)) << "frame 10 and the screenshot of frame 10";
    EXPECT_EQ(FreeImage_GetWidth(last), 1200u);
    EXPECT_EQ(FreeImage_GetHeight(last), 800u);
    if (last) FreeImage_Unload(last);
    if (shot) FreeImage_Unload(shot);
}

TEST_F(FrameOutput, HeadlessAndWindowedRunsOfAStaticSceneGiveTheSamePixels) {
    writeFile("quad.obj", quadObj);
    const std::string headless = temp.file("headless"), windowed = temp.file("windowed");
    ASSERT_EQ(run(staticScene, {"--headless", "--fixed-step", "20", "--frames", "3", "--record", headless}),
              0)
        << standardError();
    writeFile("script.txt", staticScene);
    options = {"--fixed-step", "20", "--frames", "3", "--record", windowed};
    start();
    ASSERT_EQ(waitExit(std::chrono::seconds(60)), 0) << standardError();
    FIBITMAP* a = loadFrame(headless, 3);
    FIBITMAP* b = loadFrame(windowed, 3);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    RGBQUAD background = pixelOf(a, 5, 5);
    EXPECT_NEAR(background.rgbBlue, 191, 1) << "the scene was drawn";
    EXPECT_TRUE(samePixels(a, b));
    FreeImage_Unload(a);
    FreeImage_Unload(b);
}

// On the wall clock --frames counts from the script's first sleep: the run
// plays the scene the script set up, not the empty frames before it. Each
// load waits for its answer, a drain at least 10 ms after the last: twenty
// of them take more than three frames. The last frame shows the quad over
// the background set after them.
TEST_F(FrameOutput, OnTheWallClockFramesCountFromTheScriptsFirstSleep) {
    writeFile("quad.obj", quadObj);
    const std::string dir = temp.file("frames");
    ASSERT_EQ(run("for (i = 0; i < 20; i++) { q = load(\"quad\"); }\n" + std::string(staticScene),
                  {"--headless", "--frames", "3", "--record", dir}),
              0)
        << standardError();
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        count += entry.is_regular_file() ? 1 : 0;
    ASSERT_GE(count, 3);
    FIBITMAP* last = loadFrame(dir, count);
    ASSERT_NE(last, nullptr);
    const RGBQUAD corner = pixelOf(last, 5, 5);
    EXPECT_EQ(corner.rgbRed, 64) << "the background the script set";
    EXPECT_EQ(corner.rgbBlue, 191);
    bool quad = false;
    for (unsigned y = 0; y < 800 && !quad; y += 8)
        for (unsigned x = 0; x < 1200 && !quad; x += 8) {
            const RGBQUAD c = pixelOf(last, x, y);
            quad = c.rgbRed > 200 && c.rgbBlue < 60;
        }
    EXPECT_TRUE(quad) << "the loaded quad is in the last frame";
    FreeImage_Unload(last);
}

// A scene size larger than the window: the frames and the screenshot hold
// the drawable only, the same every run, never what lies outside it.
TEST_F(FrameOutput, AViewLargerThanTheWindowIsRecordedAndHashedWithinTheDrawable) {
    writeFile("quad.obj", quadObj);
    std::string script = "scene size(1900, 1300);\n" + std::string(staticScene);
    script.replace(script.find("sleep 100000"), 12, "scene save;\nsleep 100000");
    std::vector<std::map<int, std::string>> runs;
    for (int run = 0; run < 2; ++run) {
        const std::string dir = temp.file("frames" + std::to_string(run));
        ASSERT_EQ(this->run(script,
                            {"--headless", "--fixed-step", "20", "--frames", "3", "--record", dir, "--hash"}),
                  0)
            << standardError();
        FIBITMAP* frame = loadFrame(dir, 3);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(FreeImage_GetWidth(frame), 1200u);
        EXPECT_EQ(FreeImage_GetHeight(frame), 800u);
        FreeImage_Unload(frame);
        const std::string shotName = folder + "screen" + std::to_string(run + 1) + ".png";
        FIBITMAP* shot = FreeImage_Load(FIF_PNG, shotName.c_str(), 0);
        ASSERT_NE(shot, nullptr) << shotName;
        EXPECT_EQ(FreeImage_GetWidth(shot), 1200u);
        EXPECT_EQ(FreeImage_GetHeight(shot), 800u);
        FreeImage_Unload(shot);
        runs.push_back(hashes());
    }
    EXPECT_EQ(runs[0].size(), 3u);
    EXPECT_EQ(runs[0], runs[1]);
}

}  // namespace
