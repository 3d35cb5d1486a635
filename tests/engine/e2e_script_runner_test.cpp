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

TEST_F(ScriptProcess, UnrecognisedCommandIsReportedOnStandardOutput) {
    EXPECT_EQ(play("scene zzqq(1, 2);\nsleep 300;\nexit;\n", std::chrono::seconds(30)), 0);
    EXPECT_EQ(standardOutput().rfind("script error\nunrecognized command: <zzqq>\nline 1: scene zzqq: ", 0),
              0u)
        << standardOutput();
}

TEST_F(ScriptProcess, UnrecognisedCommandStopsTheScriptButNotTheEngine) {
    // The script stops at the unknown command; nothing after it arrives.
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
TEST_F(ScriptProcess, ShutdownJoinsTheScriptThreadWhereverItWaits) {
    const char* scripts[] = {
        "while (1) x++;\n",
        "while (1) sleep 50;\n",
        "scene zzqq;\nwhile (1) scene color(0, 0, 1);\n",
        "scene zzqq;\nn = status cObjPX(0);\n",
    };
    options = {"--frames", "5"};
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        EXPECT_EQ(play(script, std::chrono::seconds(30)), 0) << standardError();
    }
}

}  // namespace
