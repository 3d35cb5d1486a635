// The program's life: start-up, the main loop and its passes, shutdown.
#pragma once

struct RunOptions;

// Start-up: allocates the Engine, finds the data folder (dataFolderOverride,
// when not null, replaces executable folder + "Data/"), opens the window and
// context and starts the script runner. Returns false when an Engine already
// exists or the window or context cannot be made; `running` is then false.
bool createEngine(const char* dataFolderOverride = nullptr);
// The same with the command line's options (headless, fixed step, seed ...).
bool createEngine(const RunOptions& options);
// Shutdown: releases every element, texture, the context and the window and
// frees the Engine. Does nothing when no Engine exists.
void destroyEngine();

// Exit status of a headless run (without --watch) whose script failed: a
// syntax error, or a command the engine does not know. Such a run ends at once.
constexpr int scriptFailedStatus = 3;

// Runs the main loop until `running` is cleared, then shuts down; returns
// the exit status (0, or scriptFailedStatus).
int runMainLoop();
// One pass of the main loop: one pending window message, or else one pass
// of the frame pipeline. Needs a running Engine.
void runMainLoopPass();
