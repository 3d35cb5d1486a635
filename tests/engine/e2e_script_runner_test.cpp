// End to end: the real binary plays scripts that end it with "exit" and that
// send a command the render thread does not know; its standard output, exit
// status and screenshots are what the author sees. Shutdown stops and joins
// the script thread wherever it waits.
#include "tests/support/engine_process.h"

namespace {

// On the wall clock: the tests time the engine's run itself.
class ScriptProcess : public EngineProcess {
protected:
    ScriptProcess() { headless = true; }
};

TEST_F(ScriptProcess, ExitEndsTheEngineWithStatusZero) {
    EXPECT_EQ(play("x = status cObjPX(0);\nexit;\nsleep 100000;\n", std::chrono::seconds(30)), 0);
    EXPECT_LT(secondsRunning(), 20);
    EXPECT_EQ(standardOutput(), "");
}

// A headless run whose script failed ends at once with status 3.
TEST_F(ScriptProcess, UnrecognisedCommandIsReportedOnStandardOutput) {
    EXPECT_EQ(play("scene zzqq(1, 2);\nsleep 300;\nexit;\n", std::chrono::seconds(30)), 3);
    EXPECT_EQ(standardOutput().rfind("script error\nunrecognized command: <zzqq>\nline 1: scene zzqq: ", 0),
              0u)
        << standardOutput();
}

TEST_F(ScriptProcess, UnrecognisedCommandStopsTheScriptButNotTheEngine) {
    // The script stops at the unknown command; nothing after it arrives.
    // With --watch a headless run waits for a better script instead of
    // ending with the failed one.
    options = {"--watch"};
    start(
        "scene color(1, 0, 0);\nscene save;\nscene dance;\nscene color(0, 1, 0);\nscene save;\nscene "
        "stop;\n");
    ASSERT_TRUE(waitForFile("screen1.png", std::chrono::seconds(20)));
    EXPECT_EQ(waitExit(std::chrono::milliseconds(1500)), -1) << "the engine keeps running";
    EXPECT_FALSE(std::filesystem::exists(folder + "screen2.png"));
    EXPECT_EQ(centre(1).rgbRed, 255);
}

// The run ends after a few frames while the script is in a long loop, in a
// sleep, on a full ring (frozen by an unknown command) or waiting for an
// answer that never comes: shutdown stops the thread and joins it, and the
// process ends normally (a sanitizer would end it otherwise).
// The two with the unknown command fail, which ends the headless run with
// status 3 at once.
TEST_F(ScriptProcess, ShutdownJoinsTheScriptThreadWhereverItWaits) {
    const struct {
        const char* script;
        int status;
    } cases[] = {
        {"while (1) x++;\n", 0},
        {"while (1) sleep 50;\n", 0},
        {"scene zzqq;\nwhile (1) scene color(0, 0, 1);\n", 3},
        {"scene zzqq;\nn = status cObjPX(0);\n", 3},
    };
    options = {"--frames", "5"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(play(c.script, std::chrono::seconds(30)), c.status) << standardError();
    }
}

}  // namespace
