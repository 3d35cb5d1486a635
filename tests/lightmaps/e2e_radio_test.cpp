// End to end: bakes played by the real binary, read from the light-map
// images and models it writes. A lit 2 x 2 receiver ten units ahead faces
// the camera; an unlit white 8 x 8 emitter two units in front of it covers
// most of what the receiver's corners see.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/resources/test_images.h"
#include "tests/support/engine_process.h"

namespace {

// Sample views of the long bake: large enough to take seconds, smaller
// under sanitizers.
#ifdef TESSARK_SANITIZED
constexpr const char* sampleViewSize = "64";
#else
constexpr const char* sampleViewSize = "256";
#endif

struct ImageFacts {
    bool read = false;
    unsigned width = 0, height = 0;
    int brightest = -1;  // largest channel value of any pixel
};

ImageFacts imageFacts(const std::string& path) {
    ImageFacts f;
    FIBITMAP* image = FreeImage_Load(FIF_PNG, path.c_str(), 0);
    if (!image) return f;
    f.read = true;
    f.width = FreeImage_GetWidth(image);
    f.height = FreeImage_GetHeight(image);
    for (unsigned y = 0; y < f.height; ++y)
        for (unsigned x = 0; x < f.width; ++x) {
            RGBQUAD c;
            FreeImage_GetPixelColor(image, x, y, &c);
            for (int v : {c.rgbRed, c.rgbGreen, c.rgbBlue}) f.brightest = std::max(f.brightest, v);
        }
    FreeImage_Unload(image);
    return f;
}

// On the wall clock: a long bake reports its progress in seconds.
class BakeScene : public EngineProcess {
protected:
    BakeScene() { headless = true; }
    void SetUp() override {
        EngineProcess::SetUp();
        std::ofstream(folder + "recv.obj") << "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n"
                                              "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                              "f 1/1 2/2 3/3\nf 1/1 3/3 4/4\n";
        std::ofstream(folder + "emit.obj") << "v -4 -4 0\nv 4 -4 0\nv 4 4 0\nv -4 4 0\nf 1 2 3\nf 1 3 4\n";
    }
    // The receiver "r" (lit) and the emitter "w" (unlit, white).
    static std::string scene(bool emitter = true) {
        return std::string(
                   "r = load(\"recv\");\n"
                   "object r lighted 1;\n"
                   "object r diffuse(1, 1, 1);\n"
                   "object r cull 2;\n"
                   "object r position(0, 0, 10);\n"
                   "object r active 1;\n"
                   "w = load(\"emit\");\n"
                   "object w diffuse(1, 1, 1);\n"
                   "object w cull 2;\n"
                   "object w position(0, 0, 8);\n") +
               (emitter ? "object w active 1;\n" : "");
    }
    static std::string bake(const std::string& settings) {
        return "b = new cRad;\n" + settings + "radio calc;\ndelete cRadio;\nscene stop;\n";
    }
    bool exists(const std::string& name) { return std::filesystem::exists(folder + name); }
    // The receiver as a 6 x 6 grid of 72 triangles: long bakes.
    void writeGridReceiver() {
        std::string grid;
        for (int y = 0; y <= 6; ++y)
            for (int x = 0; x <= 6; ++x)
                grid += "v " + std::to_string(x - 3) + " " + std::to_string(y - 3) + " 0\n";
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) {
                int a = 1 + y * 7 + x;
                grid += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + 8) +
                        "\n";
                grid += "f " + std::to_string(a) + " " + std::to_string(a + 8) + " " + std::to_string(a + 7) +
                        "\n";
            }
        std::ofstream(folder + "recv.obj") << grid;
    }
};

TEST_F(BakeScene, TheReceiverIsLitWhereTheEmitterIsSeen) {
    const struct {
        const char* name;
        bool emitter;
        std::string settings;
        unsigned size;
        int darkest, brightest;  // bounds of the brightest channel
    } cases[] = {
        {"low power", true, "radio litpower(0.25);\n", 256, 20, 120},
        {"default power saturates", true, "", 256, 255, 255},
        {"no emitter, black", false, "", 256, 0, 0},
        {"lmsize 64", true, "radio litpower(0.25);\nradio lmsize(64);\n", 64, 20, 120},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(folder + "recv_00_lite.png");
        ASSERT_EQ(play(scene(c.emitter) + bake(c.settings)), 0) << c.name << standardOutput();
        const ImageFacts f = imageFacts(folder + "recv_00_lite.png");
        ASSERT_TRUE(f.read) << c.name;
        EXPECT_EQ(f.width, c.size) << c.name;
        EXPECT_EQ(f.height, c.size) << c.name;
        EXPECT_GE(f.brightest, c.darkest) << c.name;
        EXPECT_LE(f.brightest, c.brightest) << c.name;
        EXPECT_FALSE(exists("emit_00_lite.png")) << c.name;
        EXPECT_TRUE(exists("recv.gfx")) << c.name;
        EXPECT_FALSE(exists("emit.gfx")) << c.name;
    }
}

// The re-saved model brings its light map along: shown unlit, the quad is
// neither the white of its material nor black.
TEST_F(BakeScene, TheResavedModelShowsItsLightMapInASecondRun) {
    ASSERT_EQ(play(scene() + bake("radio litpower(0.25);\n")), 0) << standardOutput();
    ASSERT_TRUE(exists("recv.gfx"));
    std::filesystem::remove(folder + "recv.obj");
    ASSERT_EQ(play("r = load(\"recv\");\n"
                   "object r diffuse(1, 1, 1);\n"
                   "object r position(0, 0, 10);\n"
                   "object r active 1;\n"
                   "sleep 300;\nscene save;\nsleep 50;\nscene stop;\n"),
              0)
        << standardOutput();
    const RGBQUAD c = centre(1);
    EXPECT_GT(c.rgbRed, 20);
    EXPECT_LT(c.rgbRed, 250);
    EXPECT_EQ(c.rgbRed, c.rgbGreen);
}

TEST_F(BakeScene, SaveModeOffWritesNothing) {
    ASSERT_EQ(play(scene() + bake("radio savemode(0);\n")), 0) << standardOutput();
    EXPECT_FALSE(exists("recv_00_lite.png"));
    EXPECT_FALSE(exists("recv.gfx"));
}

// Without a bake the models are re-saved with their own textures and no
// light map is written.
TEST_F(BakeScene, ABakerThatNeverBakedRewritesTheModelWithItsOwnTexture) {
    ASSERT_TRUE(writeSolid(folder + "red.png", 64, 64, Rgba{255, 0, 0, 255}));
    ASSERT_EQ(play(scene() + "t = load(\"red\");\nobject r texture t;\nb = new cRad;\ndelete cRadio;\n"
                             "object r lighted 0;\nobject w active 0;\n"
                             "sleep 300;\nscene save;\nsleep 50;\nscene stop;\n"),
              0)
        << standardOutput();
    EXPECT_TRUE(exists("recv.gfx"));
    EXPECT_FALSE(exists("recv_00_lite.png"));
    const RGBQUAD c = centre(1);
    EXPECT_GT(c.rgbRed, 200);
    EXPECT_LT(c.rgbGreen, 50);
}

// A long bake reports at least once a second on the debugger output, the
// last report being "total / total".
TEST_F(BakeScene, ALongBakeReportsItsProgressEverySecond) {
    writeGridReceiver();
    // Depth 3 first; on a machine fast enough to finish it within three
    // seconds, depth 4 (four times the samples).
    std::vector<double> seconds;
    long long done = -1, total = -2, expected = 0;
    for (int depth : {3, 4}) {
        ASSERT_EQ(play(scene() + bake("radio savemode(0);\nradio scrsize(" + std::string(sampleViewSize) +
                                      ");\nradio polydiv(" + std::to_string(depth) + ");\n"),
                       std::chrono::seconds(150)),
                  0)
            << standardOutput();
        const std::string err = standardError();
        const std::regex line(R"(bake: (\d+) / (\d+) samples, ([0-9.]+) s)");
        seconds.clear();
        for (auto it = std::sregex_iterator(err.begin(), err.end(), line); it != std::sregex_iterator();
             ++it) {
            done = std::stoll((*it)[1]);
            total = std::stoll((*it)[2]);
            seconds.push_back(std::stod((*it)[3]));
        }
        ASSERT_GE(seconds.size(), 2u) << err;
        expected = 72 * ((1LL << (2 * depth)) - 1);
        if (seconds.back() >= 3.0) break;
    }
    EXPECT_EQ(total, expected);
    EXPECT_EQ(done, total);
    EXPECT_GE(seconds.back(), 3.0) << "the bake was too short to show the reports";
    for (size_t i = 1; i < seconds.size(); ++i) EXPECT_LE(seconds[i] - seconds[i - 1], 1.0) << i;
}

// Under the fixed step a bake still reports on the wall clock, and a
// termination signal breaks it off: the process ends within two seconds
// and the files the bake would have written are untouched.
TEST_F(BakeScene, ATerminationSignalStopsAFixedStepBake) {
    writeGridReceiver();
    writeFile("recv_00_lite.png", "earlier");
    reproducible = true;
    start(scene() + bake("radio scrsize(" + std::string(sampleViewSize) + ");\nradio polydiv(4);\n"));
    const std::regex report(R"(bake: [1-9]\d* / \d+ samples, [0-9.]+ s)");
    const auto until = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < until && !std::regex_search(standardError(), report))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(std::regex_search(standardError(), report)) << "no progress during the bake\n"
                                                            << standardError();
    kill(pid, SIGTERM);
    EXPECT_EQ(waitExit(std::chrono::seconds(2)), 0) << "still baking";
    std::ifstream in(folder + "recv_00_lite.png", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "earlier");
    EXPECT_FALSE(exists("recv.gfx"));
}

}  // namespace
