// Program file reading; see program_file.h.
#include "resources/program_file.h"

#include <cstring>

#include "core/data_files.h"

namespace {

// Works by length, so `text` needs no terminating zero: memchr jumps to the next byte matching the
// needle's first, and memcmp compares there.
bool contains(const char* text, size_t size, const char* needle) {
    size_t n = std::strlen(needle);
    if (size < n) return false;
    for (const char* p = text; p + n <= text + size; ++p) {
        p = static_cast<const char*>(std::memchr(p, needle[0], static_cast<size_t>(text + size - p)));
        // The jump can land too near the end for memcmp: with size 10 and a 7-byte needle, a hit
        // at offset 4 would need 11 bytes.
        if (!p || p + n > text + size) return false;
        if (std::memcmp(p, needle, n) == 0) return true;
    }
    return false;
}

}  // namespace

// The marker counts anywhere in the text; a text holding both is classed as vertex.
ArbTextKind arbTextKind(const char* text, size_t size) {
    if (contains(text, size, "!!ARBvp")) return ARB_TEXT_VERTEX;
    if (contains(text, size, "!!ARBfp")) return ARB_TEXT_FRAGMENT;
    return ARB_TEXT_NONE;
}

// Null means success; on failure `file` keeps its old contents.
const char* readProgramFile(const char* path, size_t cap, ProgramFile* file) {
    unsigned char* bytes = nullptr;
    size_t size = 0;
    switch (readWholeFile(path, cap, &bytes, &size)) {
        case FileReadError::none:
            file->text = reinterpret_cast<char*>(bytes);
            file->size = size;
            return nullptr;
        case FileReadError::tooLarge:
            return "larger than a program file may be (1 MB)";
        case FileReadError::outOfMemory:
            return "out of memory";
        case FileReadError::readError:
            return "read error";
        default:
            return "cannot be opened";
    }
}

// Clearing the pointer makes a repeated call delete null, which does nothing.
void freeProgramFile(ProgramFile& file) {
    delete[] file.text;
    file.text = nullptr;
    file.size = 0;
}
