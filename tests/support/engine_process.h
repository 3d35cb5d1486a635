// The real engine binary on a data folder, for end-to-end tests: the test
// writes files into the folder, starts the engine on it with "--data", waits
// for its exit (with a limit) or for a file it writes, and reads the pixels of
// the screenshots it leaves. The engine's standard output and error go to
// files beside the data folder and are shown when the test fails; an engine
// still running at teardown is killed.
#pragma once
#include <FreeImage.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_folder.h"

#ifndef TESSARK_BINARY
#error "an end-to-end test executable is made with tessark_add_test(... LABEL e2e)"
#endif

extern char** environ;

class EngineProcess : public ::testing::Test {
protected:
    using Clock = std::chrono::steady_clock;

    void SetUp() override {
        ASSERT_TRUE(temp.made());
        folder = temp.file("data") + "/";
        ASSERT_TRUE(std::filesystem::create_directory(folder));
    }
    void TearDown() override {
        forgetScreenshot();
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = 0;
        }
        if (HasFailure() && started)
            std::printf("engine standard output:\n%s\nengine standard error:\n%s\n", standardOutput().c_str(),
                        standardError().c_str());
    }

    // Writes `bytes` to the file `name` of the data folder.
    void writeFile(const std::string& name, const std::string& bytes) {
        std::ofstream(folder + name, std::ios::binary) << bytes;
    }

    // Starts the engine on the data folder: headless when the fixture asked
    // for reproducible or headless runs, else with its window on the test's
    // display.
    void start() {
        if (reproducible || headless) {
            startWithEnvironment(environmentWithoutDisplay());
            return;
        }
        const char* display = getenv("DISPLAY");
        ASSERT_TRUE(display && display[0])
            << "a run with a window needs the display: make the test with tessark_add_test(... WINDOW), "
               "or set reproducible or headless";
        spawn(environ);
    }
    // Writes script.txt, then starts the engine.
    void start(const std::string& script) {
        writeFile("script.txt", script);
        start();
    }
    // The test's environment without DISPLAY: a headless run needs no X server.
    static std::vector<std::string> environmentWithoutDisplay() {
        std::vector<std::string> env;
        for (char** v = environ; *v; ++v)
            if (std::strncmp(*v, "DISPLAY=", 8) != 0) env.push_back(*v);
        return env;
    }
    // Starts the engine with exactly the given environment ("NAME=value" each).
    void startWithEnvironment(std::vector<std::string> environment) {
        std::vector<char*> env;
        for (std::string& v : environment) env.push_back(v.data());
        env.push_back(nullptr);
        spawn(env.data());
    }

    // The engine's exit status once it ends within `limit` (128 + the signal
    // when a signal ended it), else -1 with the engine still running.
    int waitExit(std::chrono::milliseconds limit) {
        auto end = Clock::now() + limit;
        while (pid > 0 && Clock::now() < end) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = 0;
                endedAt = Clock::now();
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }
    // Runs a script until the engine ends, at most `limit`; as waitExit.
    // The limit only stops a hung engine: runs side by side on a loaded
    // machine are slow, and the test's own time limit is 60 s.
    int play(const std::string& script, std::chrono::milliseconds limit = std::chrono::seconds(50)) {
        start(script);
        return waitExit(limit);
    }
    // Seconds from the start to the exit waitExit saw, or to now while running.
    double secondsRunning() const {
        return std::chrono::duration<double>((pid > 0 ? Clock::now() : endedAt) - startedAt).count();
    }
    // Whether the file `name` of the data folder appears within `limit`.
    bool waitForFile(const std::string& name, std::chrono::milliseconds limit) {
        auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            if (std::filesystem::exists(folder + name)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // What the engine of the last start wrote to standard output and error.
    std::string standardOutput() const { return readAll(temp.file("stdout.txt")); }
    std::string standardError() const { return readAll(temp.file("stderr.txt")); }

    // Colour of pixel (x, y), counted from the bottom left, of screen<n>.png.
    // The last screenshot read stays loaded: tests scan rows pixel by
    // pixel, and decoding the file for each pixel is slow under sanitizers.
    // A new start of the engine forgets it.
    RGBQUAD pixelAt(int n, unsigned x, unsigned y) {
        RGBQUAD c{1, 2, 3, 4};
        std::string path = folder + "screen" + std::to_string(n) + ".png";
        if (path != loadedPath) {
            forgetScreenshot();
            loaded = FreeImage_Load(FIF_PNG, path.c_str(), 0);
            EXPECT_NE(loaded, nullptr) << path;
            if (!loaded) return c;
            loadedPath = path;
            EXPECT_EQ(FreeImage_GetWidth(loaded), 1200u);
            EXPECT_EQ(FreeImage_GetHeight(loaded), 800u);
        }
        FreeImage_GetPixelColor(loaded, x, y, &c);
        return c;
    }
    void forgetScreenshot() {
        if (loaded) FreeImage_Unload(loaded);
        loaded = nullptr;
        loadedPath.clear();
    }
    RGBQUAD centre(int n) { return pixelAt(n, 600, 400); }

    std::vector<std::string> options;  // given to the engine after "--data DIR"
    // Runs headless on a 20 ms fixed step with seed 1: a script's sleeps
    // are frames, not wall time, and the pictures are the same every run.
    bool reproducible = false;
    // Runs headless on the wall clock: no window and no X display, for
    // tests that time the engine itself.
    bool headless = false;
    FIBITMAP* loaded = nullptr;  // the screenshot at loadedPath
    std::string loadedPath;
    TempFolder temp{"tessark-e2e"};
    std::string folder;  // the data folder, with its trailing slash
    pid_t pid = 0;       // the running engine, 0 when none runs

private:
    void spawn(char** environment) {
        ASSERT_EQ(pid, 0) << "the engine is still running";
        forgetScreenshot();
        std::string out = temp.file("stdout.txt"), err = temp.file("stderr.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<const char*> argv = {TESSARK_BINARY, "--data", folder.c_str()};
        if (reproducible)
            for (const char* o : {"--headless", "--fixed-step", "20", "--seed", "1"}) argv.push_back(o);
        else if (headless)
            argv.push_back("--headless");
        for (const std::string& o : options) argv.push_back(o.c_str());
        argv.push_back(nullptr);
        startedAt = Clock::now();
        int spawned = posix_spawn(&pid, TESSARK_BINARY, &actions, nullptr, const_cast<char**>(argv.data()),
                                  environment);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) pid = 0;
        ASSERT_EQ(spawned, 0) << TESSARK_BINARY;
        started = true;
    }
    static std::string readAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    bool started = false;
    Clock::time_point startedAt{}, endedAt{};
};
