// The engine's table of programs loaded from the data folder: each OpenGL
// program name with its kind and the number of object fields that hold it.
// A program is deleted when the last field holding it lets go; one that was
// never attached lives until shutdown. Names not in the table are refused by
// every command that attaches or feeds a program.
#pragma once
#include <cstdint>

// Loading more programs than this refuses the load (-1).
constexpr int programCapacity = 256;

enum ProgramKind : uint8_t { PROGRAM_ARB_VERTEX, PROGRAM_ARB_FRAGMENT, PROGRAM_GLSL };

struct LoadedProgram {
    uint32_t name = 0;  // glGenProgramsARB or glCreateProgram name, by kind
    ProgramKind kind = PROGRAM_ARB_VERTEX;
    int32_t users = 0;  // object fields holding it
};

// Entries 0 .. count - 1 are in use, in no particular order.
struct ProgramTable {
    LoadedProgram entries[programCapacity];
    int32_t count = 0;
};
