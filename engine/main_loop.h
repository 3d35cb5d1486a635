// The main loop and its passes (start-up and shutdown: startup.h).
#pragma once

// Runs the main loop until `running` is cleared, then shuts down; returns
// the exit status.
int runMainLoop();
// One pass of the main loop: one pending window message, or else one pass
// of the frame pipeline. Needs a running Engine.
void runMainLoopPass();
