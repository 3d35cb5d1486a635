// Shell commands for end-to-end tests that drive the engine's window from
// outside (xdotool, xwininfo).
#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

// Runs `command` through the shell; what it wrote to standard output.
inline std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

// The mapped window of process `pid`, found with xdotool; 0 after 10 s.
inline unsigned long findWindow(pid_t pid) {
    for (int i = 0; i < 200; ++i) {
        std::string id = run("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null");
        if (!id.empty()) return std::stoul(id);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}
