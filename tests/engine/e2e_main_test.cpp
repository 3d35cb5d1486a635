// End to end: the real binary under the X display, driven like a user would.
#include "tests/support/engine_process.h"
#include "tests/support/shell_command.h"
// Xlib's macros (None, Status ...) must come after gtest.
#include <X11/Xlib.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// The engine quits within a second. Sanitizer builds add their own work at
// exit (the leak scan), which is not the engine's, so they get longer.
#ifdef TESSARK_SANITIZED
constexpr std::chrono::milliseconds exitLimit{10000};
#else
constexpr std::chrono::milliseconds exitLimit{1000};
#endif

TEST_F(EngineProcess, WindowIsTitledTessarkWithAClientAreaOf1200By800) {
    start();
    unsigned long window = findWindow(pid);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(run("xdotool getwindowname " + std::to_string(window)), "Tessark\n");
    std::string info = run("xwininfo -id " + std::to_string(window));
    EXPECT_NE(info.find("Width: 1200\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Height: 800\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Absolute upper-left X:  360\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Absolute upper-left Y:  140\n"), std::string::npos) << info;
    EXPECT_EQ(waitExit(std::chrono::milliseconds(500)), -1)
        << "without a script the empty scene keeps running";
}

TEST_F(EngineProcess, QuitKeyEndsWithStatusZeroWithinASecond) {
    start();
    unsigned long window = findWindow(pid);
    ASSERT_NE(window, 0u);
    std::string id = std::to_string(window);
    run("xdotool windowfocus --sync " + id + " 2>/dev/null");
    auto sent = Clock::now();
    run("xdotool key Escape");  // a real key event through XTEST
    EXPECT_EQ(waitExit(exitLimit), 0)
        << "after " << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count()
        << " ms";
}

TEST_F(EngineProcess, CloseRequestEndsWithStatusZero) {
    start();
    unsigned long window = findWindow(pid);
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
    XFlush(d);
    XCloseDisplay(d);
    EXPECT_EQ(waitExit(exitLimit), 0);
}

TEST_F(EngineProcess, TerminationSignalClosesCleanly) {
    start();
    ASSERT_NE(findWindow(pid), 0u);
    kill(pid, SIGTERM);
    EXPECT_EQ(waitExit(exitLimit), 0);
}

TEST_F(EngineProcess, NoDisplayFailsWithStatusOneAndOneLine) {
    // A display that does not exist; sanitizer settings pass through.
    std::vector<std::string> vars = {"DISPLAY=:999", "SDL_VIDEODRIVER=x11"};
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
        if (const char* v = getenv(name)) vars.push_back(std::string(name) + "=" + v);
    startWithEnvironment(vars);
    EXPECT_EQ(waitExit(std::chrono::milliseconds(5000)), 1);
    std::string text = standardError();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

}  // namespace
