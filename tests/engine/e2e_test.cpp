// End to end: the real binary under the X display, driven like a user would.
#include <gtest/gtest.h>
// Xlib's macros (None, Status ...) must come after gtest.
#include <X11/Xlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

// Starts the engine as a child process, drives it with xdotool, Xlib and signals, and judges it by
// its window, exit status and error output. The fixture gives each test a new data folder and
// keeps the child's process id, which findWindow and waitExit both rely on, so the engine must be
// spawned first. The id returns to 0 once the child is reaped; TearDown kills a child that is
// still there. POSIX leaves the declaration of environ to the program.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The engine quits within a second. Sanitizer builds add their own work at
// exit (the leak scan), which is not the engine's, so they get longer.
#ifdef TESSARK_SANITIZED
constexpr std::chrono::milliseconds exitLimit{10000};
#else
constexpr std::chrono::milliseconds exitLimit{1000};
#endif

// Returns once the command has ended, with its standard output only. The exit status is dropped,
// and a failed popen gives an empty string.
std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

class EngineProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs a display (./test starts Xvfb)";
        // mkdtemp writes the final name over the X's, so this must be a writable array.
        char pattern[] = "/tmp/tessark-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dataFolder = pattern;
    }
    void TearDown() override {
        // The guard matters: kill with id 0 would signal the test's own process group. Reaping the
        // child before the folder is removed means it can no longer write there.
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        std::filesystem::remove_all(dataFolder);
    }
    void start() {
        const char* argv[] = {TESSARK_BINARY, "--data", dataFolder.c_str(), nullptr};
        ASSERT_EQ(posix_spawn(&pid, TESSARK_BINARY, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    }
    // The engine's mapped window, found by its process id; 0 after 10 s.
    unsigned long findWindow() {
        // 200 sleeps of 50 ms make the 10 s; the xdotool runs add to that.
        for (int i = 0; i < 200; ++i) {
            std::string id = run("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null");
            // stoul stops at the newline, so the first id is taken if several are listed.
            if (!id.empty()) return std::stoul(id);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return 0;
    }
    // Exit status once the process ends within the time limit, else -1.
    int waitExit(std::chrono::milliseconds limit) {
        auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            int status = 0;
            pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                // Stops TearDown from killing an id the system may have given to another process.
                pid = 0;
                // A death by signal stays distinct from a normal 0 or 1: SIGSEGV, 11, gives 139.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }
    std::string dataFolder;
    pid_t pid = 0;
};

TEST_F(EngineProcess, WindowIsTitledTessarkWithAClientAreaOf1200By800) {
    start();
    unsigned long window = findWindow();
    ASSERT_NE(window, 0u);
    EXPECT_EQ(run("xdotool getwindowname " + std::to_string(window)), "Tessark\n");
    std::string info = run("xwininfo -id " + std::to_string(window));
    // The newline in the searched text keeps 1200 from matching 12000.
    EXPECT_NE(info.find("Width: 1200\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Height: 800\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Absolute upper-left X:  360\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Absolute upper-left Y:  140\n"), std::string::npos) << info;
    EXPECT_EQ(waitExit(std::chrono::milliseconds(500)), -1) << "without a script the empty scene keeps running";
}

TEST_F(EngineProcess, QuitKeyEndsWithStatusZeroWithinASecond) {
    start();
    unsigned long window = findWindow();
    ASSERT_NE(window, 0u);
    std::string id = std::to_string(window);
    // xdotool key without a window types into the focused one, so the focus must have arrived
    // first.
    run("xdotool windowfocus --sync " + id + " 2>/dev/null");
    auto sent = Clock::now();
    run("xdotool key Escape");  // a real key event through XTEST
    EXPECT_EQ(waitExit(exitLimit), 0)
        << "after " << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count() << " ms";
}

TEST_F(EngineProcess, CloseRequestEndsWithStatusZero) {
    start();
    unsigned long window = findWindow();
    ASSERT_NE(window, 0u);
    // What a window manager sends when the close box is clicked.
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &ev);
    // XSendEvent only queues the request in Xlib's buffer; it has to reach the server before the
    // wait starts.
    XFlush(d);
    XCloseDisplay(d);
    EXPECT_EQ(waitExit(exitLimit), 0);
}

TEST_F(EngineProcess, TerminationSignalClosesCleanly) {
    start();
    // Before the engine handles SIGTERM, the signal's default action would end it and waitExit
    // would return 143, so the window is awaited first.
    ASSERT_NE(findWindow(), 0u);
    kill(pid, SIGTERM);
    EXPECT_EQ(waitExit(exitLimit), 0);
}

TEST_F(EngineProcess, NoDisplayFailsWithStatusOneAndOneLine) {
    const char* argv[] = {TESSARK_BINARY, "--data", dataFolder.c_str(), nullptr};
    // A display that does not exist; sanitizer settings pass through.
    std::vector<std::string> vars = {"DISPLAY=:999", "SDL_VIDEODRIVER=x11"};
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
        if (const char* v = getenv(name)) vars.push_back(std::string(name) + "=" + v);
    std::vector<char*> env;
    // These pointers lead into the strings of vars, which must not change until the spawn is done.
    for (std::string& v : vars) env.push_back(v.data());
    env.push_back(nullptr);
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    ASSERT_EQ(posix_spawn(&pid, TESSARK_BINARY, &actions, nullptr, const_cast<char**>(argv), env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    // While the test holds a write end itself, the read loop would never see the end of the
    // stream.
    close(err[1]);
    std::string text;
    char buf[512];
    ssize_t n;
    while ((n = read(err[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    close(err[0]);
    EXPECT_EQ(waitExit(std::chrono::milliseconds(5000)), 1);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

}  // namespace
