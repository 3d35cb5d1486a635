// The command dispatcher: executes one command from the ring on the render
// thread, choosing a handler by category and keyword.
#pragma once
#include <cstdint>

struct Engine;
struct Command;

// Executes c. Returns 0 when the command was handled (also when it had
// nothing to act on) and 1 when it was not recognised. Scene commands
// (category 0) belong to the engine (engine/command_entry.h): here they do
// nothing. `out` receives the
// command's integer result; it is left 0 by commands that define none.
int dispatchCommand(Engine& e, Command& c, int32_t& out);
