// Fuzz target: arbitrary bytes as a program file, read through the program
// file reader with a cap below, at or above the input's length, and the ARB
// header search checked against a plain search of the same bytes.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "resources/program_file.h"

namespace {

bool plainContains(const char* text, size_t size, const char* needle) {
    return std::search(text, text + size, needle, needle + std::strlen(needle)) != text + size;
}

ArbTextKind plainKind(const char* text, size_t size) {
    if (plainContains(text, size, "!!ARBvp")) return ARB_TEXT_VERTEX;
    if (plainContains(text, size, "!!ARBfp")) return ARB_TEXT_FRAGMENT;
    return ARB_TEXT_NONE;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int fd = memfd_create("program", 0);
    static char path[64];
    if (fd < 0) std::abort();
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();

    size_t caps[] = {size > 0 ? size - 1 : 0, size, programFileCap};
    for (size_t cap : caps) {
        ProgramFile file;
        const char* reason = readProgramFile(path, cap, &file);
        if (size > cap) {
            if (!reason) std::abort();  // a file above its cap must be refused
            continue;
        }
        if (reason || file.size != size || (size > 0 && std::memcmp(file.text, data, size) != 0))
            std::abort();
        if (file.text[size] != 0) std::abort();  // drivers may read the text up to a zero
        if (arbTextKind(file.text, file.size) != plainKind(file.text, file.size)) std::abort();
        freeProgramFile(file);
    }
    return 0;
}
