// Reading program files: ARB assembly ("vp", "fp") and GLSL sources
// ("vert", "frag") from the data folder. Pure: no OpenGL.
#pragma once
#include <cstddef>

// Program files larger than this are refused: real programs are a few
// kilobytes, and the driver is handed the whole text.
constexpr size_t programFileCap = 1 << 20;

enum ArbTextKind { ARB_TEXT_NONE, ARB_TEXT_VERTEX, ARB_TEXT_FRAGMENT };

// The kind an ARB text declares: a vertex program when "!!ARBvp" occurs in
// its `size` bytes, else a fragment program when "!!ARBfp" does, else none.
// The text need not be terminated, and the search never leaves its bytes.
ArbTextKind arbTextKind(const char* text, size_t size);

// A program file's bytes, in a new[] buffer the caller frees, followed by a
// zero byte.
struct ProgramFile {
    char* text = nullptr;
    size_t size = 0;
};

// Reads the file at `path` of at most `cap` bytes. Null on success, else the
// reason it was refused (a static string), with nothing to free.
const char* readProgramFile(const char* path, size_t cap, ProgramFile* file);

void freeProgramFile(ProgramFile& file);
