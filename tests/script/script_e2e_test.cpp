// End to end: the real binary plays scripts that end it with "exit" and that
// send a command the render thread does not know; its standard output and
// exit status are what the author sees.
#include <fcntl.h>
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

// Each test writes a script into a fresh temporary folder, spawns the engine binary on it and
// checks the exit status and the captured standard output. The folder holds both the script and
// the output file, so removing it at teardown clears the whole run. The child gets this process's
// environment, and with it the DISPLAY that the setup insists on.
extern char** environ;

namespace {

class ScriptProcess : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs a display (./test starts Xvfb)";
        // mkdtemp replaces the X's in place, so this must be a writable array; afterwards it holds
        // the real name.
        char pattern[] = "/tmp/tessark-script-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = std::string(pattern) + "/";
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    struct Result {
        int status;  // exit status, or -1 when the engine had to be killed
        std::string output;
        double seconds;
    };

    // Plays `script` until the engine ends, at most `seconds`.
    Result play(const std::string& script, int seconds = 30) {
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before the engine starts.
        std::ofstream(folder_ + "script.txt") << script;
        std::string out = folder_ + "stdout.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        const char* argv[] = {TESSARK_BINARY, "--data", folder_.c_str(), nullptr};
        pid_t pid = 0;
        auto start = std::chrono::steady_clock::now();
        int spawned =
            posix_spawn(&pid, TESSARK_BINARY, &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        // A status of -2 survives only when the spawn failed; -1 also covers an engine ended by a
        // signal.
        Result r{-2, "", 0};
        if (spawned != 0) return r;
        auto end = start + std::chrono::seconds(seconds);
        r.status = -1;
        for (;;) {
            int status = 0;
            // WNOHANG returns 0 while the child runs, which lets the loop reach the deadline
            // check.
            if (waitpid(pid, &status, WNOHANG) == pid) {
                r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            if (std::chrono::steady_clock::now() > end) {
                kill(pid, SIGKILL);
                // Reaps the killed child so that no zombie stays behind.
                waitpid(pid, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::ifstream in(out);
        r.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return r;
    }

    std::string folder_;
};

TEST_F(ScriptProcess, ExitEndsTheEngineWithStatusZero) {
    // The sleep after exit would hold a script that ran on past the time bound.
    Result r = play("x = status cObjPX(0);\nexit;\nsleep 100000;\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_LT(r.seconds, 20);
    EXPECT_EQ(r.output, "");
}

TEST_F(ScriptProcess, UnrecognisedCommandIsReportedOnStandardOutput) {
    Result r = play("scene zzqq(1, 2);\nsleep 300;\nexit;\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "script error\nunrecognized command: <zzqq>\n");
}

}  // namespace
