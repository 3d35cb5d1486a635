// Runs one command on the engine as the script would send it, for
// benchmarks that build their scenes through commands.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "engine/command_entry.h"
#include "script/command.h"

// The command's result (0 when it was not recognised).
inline int32_t send(Engine& e, uint8_t category, const char* name, float index,
                    std::initializer_list<float> args = {}) {
    Command command;
    setCommand(command, category, name, index, args);
    int32_t out = 0;
    runCommand(e, command, out);
    return out;
}
