// The script runner and the command ring it drains: order, results, blocking
// at 100 outstanding commands, index wrap, the drain interval, an
// unrecognised command, a command that removes the runner, start-up failures,
// replacing a runner, and "exit".
#include "engine/script_runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/engine.h"
#include "dispatch/registry.h"
#include "platform/platform.h"
#include "script/command_ring.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_for.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// The render side of the tests: records every command and answers "status"
// with the number of commands executed before it. "bogus" is not recognised;
// "delete all" removes the runner as the registry does.
struct FakeRenderer {
    std::vector<std::string> names;
    std::vector<float> indices;
    std::vector<float> firstArgs;
};
FakeRenderer* renderer = nullptr;

int fakeDispatch(Engine& e, Command& c, int32_t& out) {
    std::string name = c.name;
    if (name == "bogus") return 1;
    if (c.category == CATEGORY_STATUS) out = static_cast<int32_t>(renderer->names.size());
    if (c.category == CATEGORY_DELETE && name == "all") removeScriptRunner(e);
    renderer->names.push_back(name);
    renderer->indices.push_back(c.index);
    renderer->firstArgs.push_back(c.args[0]);
    return 0;
}

int filledSlots() {
    int n = 0;
    for (const Command& slot : commandRing.slots)
        if (slot.category.load(std::memory_order_acquire) != CATEGORY_FREE) ++n;
    return n;
}

class RunnerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.made());
        folder_ = temp_.path();
        engine_ = std::make_unique<Engine>();
        std::snprintf(engine_->dataFolder, sizeof engine_->dataFolder, "%s/", folder_.c_str());
        engine_->clock = 1000;
        renderer = &renderer_;
        commandRing.pollMilliseconds.store(1);
    }

    void TearDown() override {
        removeScriptRunner(*engine_);
        commandRing.pollMilliseconds.store(10);
        renderer = nullptr;
    }

    void writeFile(const std::string& name, const std::string& text) {
        FILE* f = std::fopen((folder_ + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }

    ScriptRunner* start(const std::string& script) {
        writeFile("script.txt", script);
        return startScriptRunner(*engine_);
    }

    // One frame begin: the clock moves on by `step` ms, then the ring drains.
    bool frame(int32_t step = 10) {
        engine_->clock += step;
        ScriptRunner* r = engine_->scriptRunner;
        return r && r->active && drainCommands(*r, fakeDispatch);
    }

    // Runs frames until the script thread is done and the ring is empty.
    void pumpToEnd(ScriptRun* run, uint32_t ms = 20000) {
        EXPECT_TRUE(waitFor(
            [&] {
                frame();
                return scriptRunDone(run) && filledSlots() == 0;
            },
            ms));
    }

    TempFolder temp_{"tessark-script"};
    std::string folder_;
    std::unique_ptr<Engine> engine_;
    FakeRenderer renderer_;
};

TEST_F(RunnerTest, ProducerBlocksAtHundredThenAllArriveInOrder) {
    ScriptRunner* r = start(
        "for (i = 0; i < 150; i++) object i move(i * 2);"
        "n = status q(0); object 0 end(n);");
    ASSERT_TRUE(r->active);
    ASSERT_TRUE(waitFor([] { return filledSlots() == ringCapacity; }));
    platformSleep(50);  // the producer stays blocked
    EXPECT_EQ(filledSlots(), ringCapacity);
    EXPECT_FALSE(scriptRunDone(r->run));
    EXPECT_TRUE(renderer_.names.empty());

    EXPECT_TRUE(frame());
    EXPECT_GE(renderer_.names.size(), 100u);  // at least the full ring
    pumpToEnd(r->run);

    ASSERT_EQ(renderer_.names.size(), 152u);
    for (int i = 0; i < 150; ++i) {
        EXPECT_EQ(renderer_.names[i], "move");
        EXPECT_EQ(renderer_.indices[i], i);
        EXPECT_EQ(renderer_.firstArgs[i], 2 * i);
    }
    // The waiting "status" queued behind 150 commands saw all of them executed.
    EXPECT_EQ(renderer_.names[151], "end");
    EXPECT_EQ(renderer_.indices[151], 0);
    EXPECT_EQ(renderer_.firstArgs[151], 150);
    // 152 pushes: both indices wrapped past 99.
    EXPECT_EQ(commandRing.writeIndex, 52);
    EXPECT_EQ(commandRing.readIndex, 52);
}

TEST_F(RunnerTest, WaitingCommandsGetTheirResultsBack) {
    ScriptRunner* r = start(
        "bad = 0; for (i = 0; i < 150; i++) { object i move; n = status q(i);"
        "  if (n != 2 * i + 1) bad++; }"
        "object 0 end(bad);");
    pumpToEnd(r->run);
    ASSERT_EQ(renderer_.names.size(), 301u);
    EXPECT_EQ(renderer_.names.back(), "end");
    EXPECT_EQ(renderer_.firstArgs.back(), 0);  // no wrong result
}

TEST_F(RunnerTest, HundredThousandCommandsInOrder) {
    commandRing.pollMilliseconds.store(0);
    ScriptRunner* r = start(
        "bad = 0; for (i = 0; i < 100000; i++) { object i move;"
        "  if (i % 1000 == 999) { n = status q(i); if (n != i + 1 + (i - 999) / 1000) bad++; } }"
        "object 0 end(bad);");
    pumpToEnd(r->run, 60000);
    ASSERT_EQ(renderer_.names.size(), 100101u);
    int expected = 0;
    bool inOrder = true;
    for (size_t k = 0; k + 1 < renderer_.names.size(); ++k) {
        if (renderer_.names[k] != "move") continue;
        inOrder = inOrder && renderer_.indices[k] == expected;
        ++expected;
    }
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(expected, 100000);
    EXPECT_EQ(renderer_.firstArgs.back(), 0);
}

TEST_F(RunnerTest, DrainRunsOncePerTenMillisecondsOfFrameClock) {
    // The sleep keeps "b" out of the first drain.
    ScriptRunner* r = start("object 0 a; n = status q(0); sleep 200; object 0 b;");
    ASSERT_TRUE(waitFor([] { return filledSlots() == 2; }));
    EXPECT_FALSE(frame(9));  // less than 10 ms since the runner started
    EXPECT_TRUE(renderer_.names.empty());
    EXPECT_TRUE(frame(1));
    EXPECT_EQ(renderer_.names, (std::vector<std::string>{"a", "q"}));
    ASSERT_TRUE(waitFor([] { return filledSlots() == 1; }));
    EXPECT_FALSE(frame(9));
    EXPECT_EQ(renderer_.names.size(), 2u);
    EXPECT_TRUE(frame(1));
    EXPECT_EQ(renderer_.names.back(), "b");
    pumpToEnd(r->run);
}

TEST_F(RunnerTest, UnrecognisedCommandFreezesTheRing) {
    ScriptRunner* r = start("object 0 a; object 1 bogus; object 2 b; n = status q(0); object 3 c;");
    ASSERT_TRUE(waitFor([] { return filledSlots() == 4; }));
    CaptureStdout();
    EXPECT_FALSE(frame());
    // The message, then the line the command came from and why it was refused.
    EXPECT_EQ(
        GetCapturedStdout().rfind("script error\nunrecognized command: <bogus>\nline 1: object 1 bogus: ", 0),
        0u);
    EXPECT_FALSE(r->active);
    EXPECT_EQ(renderer_.names, (std::vector<std::string>{"a"}));
    EXPECT_EQ(commandRing.readIndex, 1);
    // Nothing more is drained, and the script waits for its "status" forever.
    EXPECT_FALSE(drainCommands(*r, fakeDispatch));
    platformSleep(50);
    EXPECT_EQ(filledSlots(), 3);
    EXPECT_FALSE(scriptRunDone(r->run));
    EXPECT_EQ(renderer_.names.size(), 1u);
    // A new runner takes the ring over; the blocked thread gives up.
    ScriptRun* old = r->run;
    ScriptRunner* next = start("object 0 fresh;");
    EXPECT_TRUE(waitFor([&] { return scriptRunDone(old); }));
    pumpToEnd(next->run);
    EXPECT_EQ(renderer_.names.back(), "fresh");
}

TEST_F(RunnerTest, CommandThatRemovesTheRunnerEndsTheDrain) {
    ScriptRunner* r = start("object 0 a; d = delete all; object 0 b;");
    ScriptRun* run = r->run;
    ASSERT_TRUE(waitFor([] { return filledSlots() == 2; }));
    EXPECT_TRUE(frame());
    EXPECT_EQ(engine_->scriptRunner, nullptr);
    EXPECT_EQ(renderer_.names, (std::vector<std::string>{"a", "all"}));
    // The script goes on: its result came back; its next command is never run.
    EXPECT_TRUE(waitFor([&] { return scriptRunDone(run); }));
    EXPECT_EQ(filledSlots(), 1);
}

TEST_F(RunnerTest, ReplacingTheRunnerStopsTheOldThread) {
    ScriptRunner* r = start("while (1) x++;");
    ASSERT_TRUE(r->active);
    ScriptRun* old = r->run;
    platformSleep(20);
    EXPECT_FALSE(scriptRunDone(old));
    ScriptRunner* next = start("object 0 a;");
    EXPECT_EQ(engine_->scriptRunner, next);
    EXPECT_TRUE(waitFor([&] { return scriptRunDone(old); }));
    pumpToEnd(next->run);
    EXPECT_EQ(renderer_.names, (std::vector<std::string>{"a"}));
}

TEST_F(RunnerTest, RunnerStaysInactiveWithoutAScriptThatParses) {
    ScriptRunner* r = startScriptRunner(*engine_);  // no script.txt
    EXPECT_FALSE(r->active);
    EXPECT_FALSE(r->thread);
    EXPECT_EQ(r->run, nullptr);
    EXPECT_EQ(engine_->scriptRunner, r);

    ASSERT_EQ(mkdir((folder_ + "/script.txt").c_str(), 0755), 0);  // a folder does not count
    r = startScriptRunner(*engine_);
    EXPECT_FALSE(r->active);
    ASSERT_EQ(rmdir((folder_ + "/script.txt").c_str()), 0);

    CaptureStdout();
    r = start("object 0 a");
    EXPECT_EQ(GetCapturedStdout(), "Script error\nline 1: syntax error\n1 | object 0 a\n  |           ^\n");
    EXPECT_FALSE(r->active);
    EXPECT_EQ(r->run, nullptr);
}

TEST_F(RunnerTest, ScriptNameMatchesIgnoringCase) {
    writeFile("SCRIPT.txt", "object 0 upper;");
    ScriptRunner* r = startScriptRunner(*engine_);
    ASSERT_TRUE(r->active);
    pumpToEnd(r->run);
    EXPECT_EQ(renderer_.names, (std::vector<std::string>{"upper"}));
}

TEST_F(RunnerTest, ScriptWithCrLfLines) {
    CaptureStdout();
    ScriptRunner* r = start("object 0 a;\r\nobject 1 b;\r\nobject 2\r\n c;\r\n");
    EXPECT_EQ(GetCapturedStdout(), "");
    ASSERT_TRUE(r->active);
    pumpToEnd(r->run);
    EXPECT_EQ(renderer_.names, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(RunnerExit, ExitEndsTheProcessWithStatusZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TempFolder folder("tessark-exit");
            if (!folder.made()) std::_Exit(3);
            std::string path = folder.file("script.txt");
            FILE* f = std::fopen(path.c_str(), "w");
            std::fputs("sleep 20; exit; object 0 never;", f);
            std::fclose(f);
            auto* e = new Engine;
            std::snprintf(e->dataFolder, sizeof e->dataFolder, "%s/", folder.path().c_str());
            startScriptRunner(*e);
            folder.remove();
            endProcessIfScriptExited();  // not yet: returns
            if (scriptExitRequested()) std::_Exit(4);
            for (int i = 0; i < 500 && !scriptExitRequested(); ++i) platformSleep(10);
            endProcessIfScriptExited();
            std::_Exit(5);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
