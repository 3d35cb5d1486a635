// Runs one command through the engine's command entry, as the ring drain
// does, and expects it to be handled.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "engine/command_entry.h"
#include "script/command.h"

// The command's result; a failure is recorded when it was not recognised.
inline int32_t runHandled(Engine& e, uint8_t category, const char* name, float index,
                          std::initializer_list<float> args = {}) {
    Command command;
    setCommand(command, category, name, index, args);
    int32_t out = -77;
    EXPECT_EQ(runCommand(e, command, out), 0) << name;
    return out;
}
