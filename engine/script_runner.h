// The script runner: reads and parses "script.txt" from the data folder on the
// main thread, starts the script thread that runs it, and drains the command
// ring on the render thread at frame begin.
//
// Lifetimes: the runner record belongs to the Engine and may be removed at any
// time ("cleanup", "delete all", a reload, shutdown); the script thread never
// touches it. What the thread touches besides the ring (the parsed script,
// its translation, arrays and random state) belongs to its run. Removing the
// runner asks the thread to stop: it notices within milliseconds in a loop,
// a sleep or a wait on the ring. The run is freed only after its thread has
// been joined: by reapScriptThreads once the thread has ended, by the next
// start (which joins every earlier thread before it resets the ring) and at
// shutdown (stopScriptThreads). No thread is ever left detached.
#pragma once
#include <cstdint>

#include "core/engine.h"

struct Command;
struct ParsedScript;

// Script thread stack: enough for anything the parser accepts.
constexpr uint32_t scriptThreadStackSize = 8u * 1024u * 1024u;

// Replaces the engine's runner by a new one (the old one is removed, and
// every earlier script thread is stopped and joined before the ring is
// reset for the new one). Parses "script.txt" from the data folder
// and starts the script thread when the parse has no error; otherwise the new
// runner stays inactive. Returns the new runner (owned by the engine).
ScriptRunner* startScriptRunner(Engine& e);
// The same with a script already parsed (the runner takes it over; null or
// one with errors leaves the new runner inactive).
ScriptRunner* startParsedScript(Engine& e, ParsedScript* script);

// How long a drain goes on through commands pushed while it runs.
constexpr int64_t drainBudgetMicroseconds = 2000;

using CommandDispatcher = int (*)(Engine& e, Command& c, int32_t& out);

// Render thread, at frame begin: when the engine clock has reached nextDrain,
// executes every command waiting in the ring through `dispatch`, writes each
// result back and frees its slot. Commands the script pushes meanwhile are
// executed by the same drain until drainBudgetMicroseconds have passed; the
// ones waiting when it began are all executed whatever the time. An unrecognised command prints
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

// Main thread: joins every script thread of a removed runner that has ended
// and frees its run; never waits. The main loop calls it on every pass.
void reapScriptThreads();
// Main thread: removes nothing, but stops every script thread of a removed
// runner, joins it and frees its run. Shutdown calls it after removing the
// runner, before anything a script thread touches is torn down.
void stopScriptThreads();
// Script threads started and not yet joined (the current runner's included).
int32_t scriptThreadsAlive();

// For tests and tools: whether the script of a started run has come to an
// end (the end of the script, an "exit", or a stop). Only while the run
// exists: until its thread is joined after its runner was removed.
bool scriptRunDone(const ScriptRun* run);

// Whether a drain has begun since the script came to its first sleep,
// filled the ring, ended or looped before sending anything (so what it sent
// before has been executed), or
// no script runs (none, a failed one, or one stopped at an unknown command): on the
// wall clock, --frames counts frames from then on, so that a timed run plays
// the scene the script set up, not the empty one before it. Render thread.
bool scriptHasWaited(const Engine& e);
