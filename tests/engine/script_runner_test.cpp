// The script runner and the command ring it drains: order, results, blocking
// on a full ring, index wrap, the drain interval, an unrecognised command, a
// command that removes the runner, start-up failures, replacing a runner,
// threads that are stopped and joined wherever they wait, and "exit".
#include "engine/script_runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/engine.h"
#include "dispatch/registry.h"
#include "engine/script_watch.h"
#include "platform/platform.h"
#include "script/command_ring.h"
#include "script/parser.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_for.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// The render side of the tests: records every command and answers "status"
// with the number of commands executed before it. "bogus" is not recognised;
// "delete all" and "cleanup" remove the runner as the registry does.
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
    if ((c.category == CATEGORY_DELETE && name == "all") || name == "cleanup") removeScriptRunner(e);
    renderer->names.push_back(name);
    renderer->indices.push_back(c.index);
    renderer->firstArgs.push_back(c.args[0]);
    return 0;
}

// Threads of this process.
int threadCount() {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++n;
    }
    return n;
}

// Resident memory of this process in bytes.
long residentBytes() {
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = -1;
    std::fclose(f);
    return resident * sysconf(_SC_PAGESIZE);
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
    }

    void TearDown() override {
        removeScriptRunner(*engine_);
        stopScriptThreads();
        EXPECT_EQ(scriptThreadsAlive(), 0);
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

TEST_F(RunnerTest, ProducerBlocksOnAFullRingThenAllArriveInOrder) {
    const int count = ringCapacity + 50;
    ScriptRunner* r = start("for (i = 0; i < " + std::to_string(count) +
                            "; i++) object i move(i * 2);"
                            "n = status q(0); object 0 end(n);");
    ASSERT_TRUE(r->active);
    ASSERT_TRUE(waitFor([] { return filledSlots() == ringCapacity; }));
    platformSleep(50);  // the producer stays blocked
    EXPECT_EQ(filledSlots(), ringCapacity);
    EXPECT_FALSE(scriptRunDone(r->run));
    EXPECT_TRUE(renderer_.names.empty());

    EXPECT_TRUE(frame());
    EXPECT_GE(renderer_.names.size(), static_cast<size_t>(ringCapacity));  // at least the full ring
    pumpToEnd(r->run);

    ASSERT_EQ(renderer_.names.size(), static_cast<size_t>(count + 2));
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(renderer_.names[i], "move");
        EXPECT_EQ(renderer_.indices[i], i);
        EXPECT_EQ(renderer_.firstArgs[i], 2 * i);
    }
    // The waiting "status" queued behind every other command saw all of them executed.
    EXPECT_EQ(renderer_.names[count + 1], "end");
    EXPECT_EQ(renderer_.indices[count + 1], 0);
    EXPECT_EQ(renderer_.firstArgs[count + 1], count);
    // ringCapacity + 52 pushes: both indices wrapped past the end.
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
    // A new runner takes the ring over; the blocked thread has been joined.
    ScriptRunner* next = start("object 0 fresh;");
    EXPECT_EQ(scriptThreadsAlive(), 1);
    pumpToEnd(next->run);
    EXPECT_EQ(renderer_.names.back(), "fresh");
}

TEST_F(RunnerTest, CommandThatRemovesTheRunnerEndsTheDrain) {
    start("object 0 a; d = delete all; object 0 b;");
    ASSERT_TRUE(waitFor([] { return filledSlots() == 2; }));
    EXPECT_TRUE(frame());
    EXPECT_EQ(engine_->scriptRunner, nullptr);
    EXPECT_EQ(renderer_.names, (std::vector<std::string>{"a", "all"}));
    // The thread stops at its wait for the answer and is joined; its next
    // command never reaches the ring.
    EXPECT_TRUE(waitFor([] {
        reapScriptThreads();
        return scriptThreadsAlive() == 0;
    }));
    EXPECT_EQ(filledSlots(), 0);
}

TEST_F(RunnerTest, ReplacingTheRunnerStopsAndJoinsTheOldThread) {
    ScriptRunner* r = start("while (1) x++;");
    ASSERT_TRUE(r->active);
    platformSleep(20);
    EXPECT_FALSE(scriptRunDone(r->run));
    ScriptRunner* next = start("object 0 a;");
    EXPECT_EQ(engine_->scriptRunner, next);
    EXPECT_EQ(scriptThreadsAlive(), 1);
    pumpToEnd(next->run);
    EXPECT_EQ(renderer_.names, (std::vector<std::string>{"a"}));
}

// A removed runner's thread stops wherever it is and is joined: removed by a
// command of its own script ("cleanup", joined by the main loop once it has
// ended) or by the engine as shutdown removes it (joined at once).
TEST_F(RunnerTest, ARemovedRunnersThreadIsJoinedWhereverItWaits) {
    struct Case {
        const char* where;
        const char* script;
        int filled;  // slots taken once the thread waits there
    };
    const Case cases[] = {
        {"in a long loop", "object 0 a; while (1) x++;", 1},
        {"in a sleep", "object 0 a; while (1) sleep 50;", 1},
        {"on a full ring", "while (1) object 0 a;", ringCapacity},
        {"for an answer", "object 0 a; n = status q(0); object 0 never;", 2},
    };
    // A first thread, stopped at once: a sanitizer starts a thread of its own with it.
    start("x = 1;");
    removeScriptRunner(*engine_);
    stopScriptThreads();
    const int threadsBefore = threadCount();
    for (const Case& c : cases) {
        for (bool byScript : {true, false}) {
            SCOPED_TRACE(std::string(c.where) + (byScript ? ", cleanup from the script" : ", shutdown"));
            renderer_ = FakeRenderer{};
            const int filled = byScript ? std::min(c.filled + 1, ringCapacity) : c.filled;
            start(std::string(byScript ? "scene cleanup; " : "") + c.script);
            ASSERT_TRUE(waitFor([&] { return filledSlots() == filled; }));
            platformSleep(5);  // well inside the loop, sleep or wait
            if (byScript) {
                EXPECT_TRUE(frame());
                EXPECT_EQ(renderer_.names, std::vector<std::string>{"cleanup"});
                EXPECT_EQ(engine_->scriptRunner, nullptr);
                EXPECT_TRUE(waitFor([] {
                    reapScriptThreads();
                    return scriptThreadsAlive() == 0;
                }));
            } else {
                removeAllElements(*engine_);
                stopScriptThreads();
                EXPECT_EQ(scriptThreadsAlive(), 0);
            }
            EXPECT_EQ(threadCount(), threadsBefore);
        }
    }
}

// Reloading a script that sleeps for ever, or that waits for an answer that
// never comes, a thousand times: every replaced thread is joined and its
// script freed.
TEST_F(RunnerTest, AThousandReloadsLeaveNoThreadsAndLittleMemoryBehind) {
    struct Case {
        const char* text;
        int filled;  // slots taken once the thread waits
    };
    const Case cases[] = {
        {"object 0 a; while (1) sleep 50;", 1},
        {"object 0 a; n = status q(0); while (1) sleep 50;", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int threadsAfterFirst = 0;
        long residentAfterFirst = 0;
        for (int reload = 0; reload < 1000; ++reload) {
            ParsedScript* script = parseScriptText(c.text, std::strlen(c.text));
            ASSERT_NE(script, nullptr);
            reloadScene(*engine_, script);
            ASSERT_TRUE(waitFor([&] { return filledSlots() == c.filled; })) << reload;
            if (reload == 0) {
                threadsAfterFirst = threadCount();
                residentAfterFirst = residentBytes();
            }
        }
        EXPECT_EQ(threadCount(), threadsAfterFirst);
        EXPECT_EQ(scriptThreadsAlive(), 1);
#if !defined(TESSARK_SANITIZED)
        // Sanitizers keep freed memory aside for a while; they check the frees.
        EXPECT_LT(residentBytes() - residentAfterFirst, 5l * 1024 * 1024);
#else
        (void)residentAfterFirst;
#endif
    }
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
