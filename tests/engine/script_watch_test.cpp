// Live reload without a window: the quiet time after a burst of saves, saves
// that are not reloads (missing, empty, not parsing), and reloads that take
// the ring from a script that is busy sending commands.
#include "engine/script_watch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/engine.h"
#include "dispatch/registry.h"
#include "engine/script_runner.h"
#include "platform/platform.h"
#include "script/command.h"
#include "script/parser.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_for.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// What the render side executed: names and slots in order.
struct Executed {
    std::vector<std::string> names;
    std::vector<float> indices;
};
Executed* executed = nullptr;

// Generous: the machine may be loaded, and sanitizers slow the threads down.
constexpr uint32_t waitLimit = 20000;

int recordDispatch(Engine&, Command& c, int32_t& out) {
    out = 0;
    if (std::string(c.name) == "bogus") return 1;
    executed->names.push_back(c.name);
    executed->indices.push_back(c.index);
    return 0;
}

class WatchTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.made());
        engine_ = std::make_unique<Engine>();
        std::snprintf(engine_->dataFolder, sizeof engine_->dataFolder, "%s/", temp_.path().c_str());
        engine_->options.watch = true;
        engine_->clock = 1000;
        executed = &executed_;
    }

    void TearDown() override {
        stopScriptWatch(*engine_);
        removeAllElements(*engine_);
        stopScriptThreads();
        EXPECT_EQ(scriptThreadsAlive(), 0);
        executed = nullptr;
    }

    void writeScript(const std::string& text) {
        FILE* f = std::fopen(temp_.file("script.txt").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }

    // Polls the watch for `ms` milliseconds of wall clock.
    void pollFor(uint32_t ms) {
        uint32_t start = platformTicks();
        while (platformTicks() - start < ms) {
            pollScriptWatch(*engine_);
            platformSleep(1);
        }
    }

    // Drains the ring once, the clock moving on by 10 ms.
    void drain() {
        engine_->clock += 10;
        if (ScriptRunner* r = engine_->scriptRunner) drainCommands(*r, recordDispatch);
    }

    Engine& e() { return *engine_; }
    TempFolder temp_{"tessark-watch"};
    std::unique_ptr<Engine> engine_;
    Executed executed_;
};

TEST_F(WatchTest, ABurstOfSavesGivesOneReloadAfterTheQuietTime) {
    writeScript("scene first 1;");
    startScriptWatch(e());
    ASSERT_NE(e().scriptWatch, nullptr);
    // Three writes within 50 ms, the watch polled all along.
    for (int k = 0; k < 3; ++k) {
        writeScript("scene second " + std::to_string(k) + ";");
        pollFor(15);
    }
    EXPECT_EQ(e().scriptWatch->reloads, 0) << "reloaded before the file was quiet";
    pollFor(400);
    EXPECT_EQ(e().scriptWatch->reloads, 1);
    ASSERT_TRUE(waitFor(
        [&] {
            drain();
            return !executed_.names.empty();
        },
        waitLimit));
    // The last text written is the one that runs.
    EXPECT_EQ(executed_.names, std::vector<std::string>{"second"});
    EXPECT_EQ(executed_.indices, std::vector<float>{2});
}

// Editors often save by writing another file and renaming it over the
// script; other files of the folder are not the script.
TEST_F(WatchTest, ASaveByRenameIsSeenAndOtherFilesAreNot) {
    writeScript("scene first 1;");
    startScriptWatch(e());
    FILE* f = std::fopen(temp_.file("notes.txt").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("scene other 1;", f);
    std::fclose(f);
    pollFor(300);
    EXPECT_EQ(e().scriptWatch->reloads, 0);
    ASSERT_EQ(std::rename(temp_.file("notes.txt").c_str(), temp_.file("script.txt").c_str()), 0);
    pollFor(300);
    EXPECT_EQ(e().scriptWatch->reloads, 1);
}

TEST_F(WatchTest, MissingEmptyAndBrokenTextsAreNotReloads) {
    writeScript("scene running 1;");
    startScriptWatch(e());
    writeScript("scene kept 1;");
    pollFor(300);
    ASSERT_EQ(e().scriptWatch->reloads, 1);
    ScriptRunner* running = e().scriptRunner;

    writeScript("");
    pollFor(300);
    ASSERT_EQ(unlink(temp_.file("script.txt").c_str()), 0);
    pollFor(300);
    EXPECT_EQ(e().scriptWatch->reloads, 1);
    EXPECT_EQ(e().scriptWatch->errorText[0], '\0');

    CaptureStdout();
    writeScript("x = 1;\ny = = 2;\n");
    pollFor(300);
    std::string out = GetCapturedStdout();
    EXPECT_EQ(e().scriptWatch->reloads, 1);
    EXPECT_EQ(e().scriptWatch->refusedTexts, 1);
    // The scene goes on with the same runner; the messages are printed and
    // kept for the window.
    EXPECT_EQ(e().scriptRunner, running);
    EXPECT_TRUE(running->active);
    const char* shown = "Script error\nline 2: syntax error\n2 | y = = 2;\n  |     ^\n";
    EXPECT_EQ(out, shown);
    EXPECT_STREQ(e().scriptWatch->errorText, shown);

    // Fixed: the new script runs and the error text goes.
    writeScript("scene fixed 1;");
    pollFor(300);
    EXPECT_EQ(e().scriptWatch->reloads, 2);
    EXPECT_EQ(e().scriptWatch->errorText[0], '\0');
    ASSERT_NE(e().scriptRunner, nullptr);
    ASSERT_TRUE(waitFor(
        [&] {
            drain();
            return !executed_.names.empty() && executed_.names.back() == "fixed";
        },
        waitLimit));
}

TEST_F(WatchTest, AnUnrecognisedCommandIsShownAndTheNextSaveRetries) {
    writeScript("scene bogus 1;");
    startScriptWatch(e());
    ASSERT_TRUE(reloadScriptFile(e()));
    CaptureStdout();
    ASSERT_TRUE(waitFor(
        [&] {
            drain();
            return !e().scriptRunner->active;
        },
        waitLimit));
    GetCapturedStdout();
    pollScriptWatch(e());
    EXPECT_EQ(std::string(e().scriptWatch->errorText)
                  .rfind("script error\nunrecognized command: <bogus>\nline 1: ", 0),
              0u)
        << e().scriptWatch->errorText;
    writeScript("scene good 1;");
    pollFor(300);
    EXPECT_EQ(e().scriptWatch->reloads, 2);
    EXPECT_EQ(e().scriptWatch->errorText[0], '\0');
    ASSERT_TRUE(waitFor(
        [&] {
            drain();
            return !executed_.names.empty();
        },
        waitLimit));
    EXPECT_EQ(executed_.names, std::vector<std::string>{"good"});
}

// Each new script sends its numbered marks, then keeps the ring busy like
// the script it replaced. After every reload the render side must see the
// new script's marks exactly once, in order, and nothing of an older script.
TEST_F(WatchTest, FiftyReloadsOfABusyScriptLoseAndDoubleNothing) {
    constexpr int marks = 30;
    const std::string text =
        "for (i = 0; i < " + std::to_string(marks) + "; i++) scene mark i;\nwhile (1) { scene busy 1; }";
    for (int reload = 0; reload < 50; ++reload) {
        SCOPED_TRACE(reload);
        ParsedScript* script = parseScriptText(text.data(), text.size());
        ASSERT_NE(script, nullptr);
        ASSERT_EQ(script->errors, 0);
        executed_ = Executed{};
        reloadScene(e(), script);
        ASSERT_TRUE(waitFor(
            [&] {
                drain();
                return executed_.names.size() >= marks + 10;
            },
            waitLimit));
        for (size_t k = 0; k < executed_.names.size(); ++k) {
            if (k < marks) {
                ASSERT_EQ(executed_.names[k], "mark") << k;
                ASSERT_EQ(executed_.indices[k], static_cast<float>(k));
            } else {
                ASSERT_EQ(executed_.names[k], "busy") << k;
            }
        }
    }
}

}  // namespace
