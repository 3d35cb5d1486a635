// The engine's window on the X display, for end-to-end tests that drive it
// as a user would: found by the process id with xdotool, keys sent as real
// key events (XTEST) to the focused window.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

// What a shell command writes to standard output.
inline std::string shellOutput(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

// The engine's mapped window, found by its process id; 0 after `limit`.
inline unsigned long findWindow(pid_t pid, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        std::string id =
            shellOutput("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null");
        if (!id.empty()) return std::stoul(id);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

// Focuses the window and presses one key (an xdotool key name: g, Escape).
inline void pressKey(unsigned long window, const std::string& key) {
    shellOutput("xdotool windowfocus --sync " + std::to_string(window) + " 2>/dev/null");
    shellOutput("xdotool key " + key);
}
