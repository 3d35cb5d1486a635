// The main loop and its passes (start-up and shutdown: startup.h).
#pragma once

// Exit status of a headless run (without --watch) whose script failed: a
// syntax error, or a command the engine does not know. Such a run ends at once.
constexpr int scriptFailedStatus = 3;

// Runs the main loop until `running` is cleared, then shuts down; returns
// the exit status (0, or scriptFailedStatus).
int runMainLoop();
// One pass of the main loop: one pending window message, or else one pass
// of the frame pipeline. Needs a running Engine.
void runMainLoopPass();
