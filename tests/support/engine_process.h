// A data folder and the real engine binary playing it: for end-to-end tests
// that write a script, let it act and read the screenshots it leaves.
#pragma once
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <signal.h>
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

    // Colour of pixel (x, y), counted from the bottom left, of screen<n>.png.
    RGBQUAD pixelAt(int n, unsigned x, unsigned y) {
        RGBQUAD c{1, 2, 3, 4};
        std::string path = folder + "screen" + std::to_string(n) + ".png";
        FIBITMAP* dib = FreeImage_Load(FIF_PNG, path.c_str(), 0);
        EXPECT_NE(dib, nullptr) << path;
        if (dib) {
            EXPECT_EQ(FreeImage_GetWidth(dib), 1200u);
            EXPECT_EQ(FreeImage_GetHeight(dib), 800u);
            FreeImage_GetPixelColor(dib, x, y, &c);
            FreeImage_Unload(dib);
        }
        return c;
    }
    RGBQUAD centre(int n) { return pixelAt(n, 600, 400); }
    std::string folder;
    pid_t pid = 0;
};

