// Runs one command by category and name through the engine's command entry,
// as the ring drain does, for the dispatch tests.
#pragma once
#include <cstdio>

#include "engine/command_entry.h"
#include "script/command.h"

struct CommandResult {
    int code;     // 0 handled, 1 not recognised
    int32_t out;  // the command's result
};

inline CommandResult runNamed(Engine& e, uint8_t category, const char* name, float index = 0, float a0 = 0) {
    Command c;
    c.category.store(category);
    std::snprintf(c.name, sizeof c.name, "%s", name);
    c.index = index;
    c.args[0] = a0;
    int32_t out = -77;
    int code = runCommand(e, c, out);
    return {code, out};
}
