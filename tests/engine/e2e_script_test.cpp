// End to end: scripts that act through the real binary and leave
// screenshots; the test reads the pixels of the PNG files.
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

namespace {

class ScriptRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs a display (./test starts Xvfb)";
        char pattern[] = "/tmp/tessark-script-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = std::string(pattern) + "/";
    }
    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        std::filesystem::remove_all(folder);
    }

    // Writes script.txt and starts the engine on the folder.
    void start(const std::string& script) {
        std::ofstream(folder + "script.txt") << script;
        const char* argv[] = {TESSARK_BINARY, "--data", folder.c_str(), nullptr};
        ASSERT_EQ(posix_spawn(&pid, TESSARK_BINARY, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    }
    // Exit status once the engine ends within `limit`, else -1.
    int waitExit(std::chrono::milliseconds limit) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    // Runs a script to its end (20 s at most); the engine's exit status.
    int play(const std::string& script) {
        start(script);
        return waitExit(std::chrono::seconds(20));
    }
    bool waitForFile(const std::string& name, std::chrono::milliseconds limit) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (std::filesystem::exists(folder + name)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Colour at the centre of screen<n>.png.
    RGBQUAD centre(int n) {
        RGBQUAD c{1, 2, 3, 4};
        std::string path = folder + "screen" + std::to_string(n) + ".png";
        FIBITMAP* dib = FreeImage_Load(FIF_PNG, path.c_str(), 0);
        EXPECT_NE(dib, nullptr) << path;
        if (dib) {
            EXPECT_EQ(FreeImage_GetWidth(dib), 1200u);
            EXPECT_EQ(FreeImage_GetHeight(dib), 800u);
            FreeImage_GetPixelColor(dib, 600, 400, &c);
            FreeImage_Unload(dib);
        }
        return c;
    }
    std::string folder;
    pid_t pid = 0;
};

TEST_F(ScriptRun, BackgroundColourIsSavedAndFilesAreNeverOverwritten) {
    ASSERT_EQ(play("scene color(0, 1, 0);\nscene save;\nscene stop;\n"), 0);
    RGBQUAD c = centre(1);
    EXPECT_EQ(c.rgbRed, 0);
    EXPECT_EQ(c.rgbGreen, 255);
    EXPECT_EQ(c.rgbBlue, 0);
    ASSERT_EQ(play("scene color(0, 0, 1);\nscene save;\nscene stop;\n"), 0);
    EXPECT_EQ(centre(1).rgbGreen, 255) << "the first screenshot is kept";
    EXPECT_EQ(centre(2).rgbBlue, 255);
}

TEST_F(ScriptRun, FadeCoversTheFrameWithItsAlpha) {
    ASSERT_EQ(play("scene color(0, 0, 0);\n"
                   "scene fade(1, 1, 1, 0.5, 0);\n"
                   "sleep 100;\n"
                   "scene save;\n"
                   "sleep 100;\n"
                   "scene stop;\n"),
              0);
    RGBQUAD c = centre(1);
    EXPECT_NEAR(c.rgbRed, 128, 2);
    EXPECT_NEAR(c.rgbBlue, 128, 2);
}

TEST_F(ScriptRun, RegistryResultsReachTheScript) {
    // Each channel shows one answer: red the camera status, green a texture
    // load's slot, blue the result of a delete.
    FIBITMAP* dib = FreeImage_Allocate(64, 64, 24);
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, dib, (folder + "stone.png").c_str(), 0));
    FreeImage_Unload(dib);
    ASSERT_EQ(play("scene position(10, 20, 30);\n"
                   "x = status cCamPX(0);\n"
                   "t = load(\"stone\");\n"
                   "t2 = load(\"stone\");\n"
                   "d = delete cObject(3);\n"
                   "r = 0; g = 0; b = 0;\n"
                   "if (x == -10) r = 1;\n"
                   "if (t == 1 && t2 == 1) g = 1;\n"
                   "if (d == 1) b = 1;\n"
                   "scene color(r, g, b);\n"
                   "scene save;\n"
                   "scene stop;\n"),
              0);
    RGBQUAD c = centre(1);
    EXPECT_EQ(c.rgbRed, 255) << "status cCamPX";
    EXPECT_EQ(c.rgbGreen, 255) << "load of an image";
    EXPECT_EQ(c.rgbBlue, 255) << "delete";
}

TEST_F(ScriptRun, UnrecognisedCommandStopsTheScriptButNotTheEngine) {
    // The script stops at the unknown command; nothing after it arrives.
    start("scene color(1, 0, 0);\nscene save;\nscene dance;\nscene color(0, 1, 0);\nscene save;\nscene stop;\n");
    ASSERT_TRUE(waitForFile("screen1.png", std::chrono::seconds(20)));
    EXPECT_EQ(waitExit(std::chrono::milliseconds(1500)), -1) << "the engine keeps running";
    EXPECT_FALSE(std::filesystem::exists(folder + "screen2.png"));
    EXPECT_EQ(centre(1).rgbRed, 255);
}

}  // namespace
