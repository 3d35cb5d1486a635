// Start-up and shutdown of the engine: the Engine, its window and context,
// the script runner.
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
