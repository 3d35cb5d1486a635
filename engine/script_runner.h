// The script runner: reads and parses "script.txt" from the data folder on the
// main thread, starts the script thread that runs it, and drains the command
// ring on the render thread at frame begin.
//
// Lifetimes: the runner record belongs to the Engine and may be removed at any
// time ("cleanup", shutdown); the script thread never touches it. What the
// thread does touch (the ring, the parsed script, its translation and random
// state) lives until the process ends.
#pragma once
#include <cstdint>

#include "core/engine.h"

struct Command;
struct ParsedScript;

// Script thread stack: enough for anything the parser accepts.
constexpr uint32_t scriptThreadStackSize = 8u * 1024u * 1024u;

// Replaces the engine's runner by a new one (the old one is removed, its
// thread left alone: it stops at its next command or loop pass because the
// ring is reset for the new runner). Parses "script.txt" from the data folder
// and starts the script thread when the parse has no error; otherwise the new
// runner stays inactive. Returns the new runner (owned by the engine).
ScriptRunner* startScriptRunner(Engine& e);
// The same with a script already parsed (the runner takes it over; null or
// one with errors leaves the new runner inactive).
ScriptRunner* startParsedScript(Engine& e, ParsedScript* script);

using CommandDispatcher = int (*)(Engine& e, Command& c, int32_t& out);

// Render thread, at frame begin: when the engine clock has reached nextDrain,
// executes every command waiting in the ring through `dispatch`, writes each
// result back and frees its slot. An unrecognised command prints
// "script error\nunrecognized command: <name>\n" and a line that says where
// and why ("line N: ...", kept in failedWhy), keeps the name in the
// runner's failedCommand, deactivates the runner and leaves the ring frozen
// at that slot. A command that removes the runner ends
// the drain (the runner is gone then). While a screenshot is pending nothing
// is drained, so commands after a "save" wait until its frame is taken. Returns false when nothing was
// drained because of the interval, an inactive runner or an unrecognised command.
bool drainCommands(ScriptRunner& runner, CommandDispatcher dispatch);

// True once a script ran "exit"; the main loop then ends the process.
bool scriptExitRequested();
// Ends the process with status 0 when scriptExitRequested(); returns otherwise.
void endProcessIfScriptExited();

// For tests and tools: whether the thread of a started script has come to an
// end (the end of the script, an "exit", or a stop after the ring was taken
// over). A run outlives its runner, so it can be asked after the runner is gone.
bool scriptRunDone(const ScriptRun* run);

// Whether the script has come to its first sleep or to its end, or no
// script runs (none, a failed one, or one stopped at an unknown command):
// on the wall clock, --frames counts frames from then on, so that a timed
// run plays the scene the script set up, not the empty one before it.
bool scriptHasWaited(const Engine& e);
