// Shader programs: ARB vertex and fragment programs and GLSL programs loaded
// from the data folder, attaching them to objects and feeding them a
// parameter. The built-in programs are in builtin_programs.h.
//
// Every loaded program is entered in the engine's program table (see
// program_table.h), which counts the object fields holding it. All of it
// needs `programsAvailable`: without it nothing is compiled or bound and
// every loader gives -1.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/program_table.h"

struct Engine;

// Compiles the ARB program `text` (`size` bytes) of `kind`: its name, or -1
// when the driver rejects it (its error goes to the debugger output, naming
// `source`, and the name made is deleted). No program is left bound.
int32_t compileArbText(ProgramKind kind, const char* text, size_t size, const char* source);

// Loads "<name>.vp", else "<name>.fp": an ARB program whose kind its text
// declares ("!!ARBvp" or "!!ARBfp"). Its name, or -1 when no file opens, the
// file is too large or has no header, or the driver rejects the text (the
// driver's error goes to the debugger output with the file name, and the
// name made is deleted). No program is left bound.
int32_t loadArbProgram(Engine& e, const char* name);

// Loads "<name>.vert" and "<name>.frag" (either may be missing, not both)
// into one GLSL program. Its name, or -1 when neither file opens, a shader
// fails to compile or the program fails to link (the info log goes to the
// debugger output with the file name; everything made is deleted). No
// program is left current.
int32_t loadGlslProgram(Engine& e, const char* name);

// Deletes every program: the built-ins and the whole table. At shutdown,
// with the context current.
void deleteAllPrograms(Engine& e);

// Deletes the programs of the table that no object field holds (loaded and
// never attached, or left by a scene just removed); returns how many.
int releaseUnheldPrograms(Engine& e);

// The table entry of `program` of `kind`, or null.
LoadedProgram* findProgram(Engine& e, int32_t program, ProgramKind kind);

// Makes `field`, an object's program of `kind`, hold `program`, which must
// be a loaded program of that kind; the program it held before is let go.
// False, with the field unchanged, for a name not in the table.
bool attachProgram(Engine& e, int32_t& field, ProgramKind kind, int32_t program);

// Lets go of the program in `field` (deleting it when no other field holds
// it) and sets the field to -1.
void detachProgram(Engine& e, int32_t& field, ProgramKind kind);

// Sets local parameter 0 of the loaded ARB program `program` (a vertex
// program when `isVertex`, else a fragment program) to (x, y, z, w). A name
// not loaded as that kind is ignored. No program is left bound.
void setProgramParameter(Engine& e, bool isVertex, int32_t program, float x, float y, float z, float w);

// Enables the vertex (or fragment) program target, binds `program` and sets
// its local parameter 0; the caller disables the target after drawing.
// Nothing happens for -1 or without programs.
void bindProgramWithParameter(const Engine& e, bool isVertex, int32_t program, float x, float y, float z,
                              float w);
