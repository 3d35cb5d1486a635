// Where every command drained from the ring enters the engine: the scene
// commands (category 0) are the engine's own; every other category goes to
// the dispatcher, which knows the element classes and the registry.
#pragma once
#include <cstdint>

struct Engine;
struct Command;

// Runs c. Returns 0 when handled, 1 when not recognised; `out` receives the
// command's result (see dispatchCommand).
int runCommand(Engine& e, Command& c, int32_t& out);
