// Data-folder file lookup; see data_files.h.
#include "core/data_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

bool isReadableFile(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, R_OK) == 0;
}

namespace {

// True when `path` exists as a regular file (last) or a folder (not last).
bool hasKind(const char* path, bool last) {
    struct stat st;
    return stat(path, &st) == 0 && (last ? S_ISREG(st.st_mode) : S_ISDIR(st.st_mode));
}

// Appends `component` (length n) to the path in out: the exact name when it
// is of the right kind (a file for the last component, a folder before it),
// else the first entry of that kind whose name matches ignoring case. False
// when it does not fit.
bool appendComponent(char* out, size_t capacity, size_t* length, const char* component, size_t n, bool last) {
    if (*length + n + 2 > capacity) return false;
    char* slot = out + *length;
    std::memcpy(slot, component, n);
    slot[n] = '\0';
    if (!hasKind(out, last)) {
        slot[0] = '\0';  // out is the folder again
        bool found = false;
        if (DIR* dir = opendir(out)) {
            while (dirent* entry = readdir(dir)) {
                if (std::strlen(entry->d_name) != n || strncasecmp(entry->d_name, component, n) != 0)
                    continue;
                std::memcpy(slot, entry->d_name, n);
                if ((found = hasKind(out, last))) break;
                slot[0] = '\0';
            }
            closedir(dir);
        }
        if (!found) std::memcpy(slot, component, n);
        slot[n] = '\0';
    }
    *length += n;
    if (!last) {
        out[(*length)++] = '/';
        out[*length] = '\0';
    }
    return true;
}

}  // namespace

bool findDataFile(const char* dataFolder, const char* name, char* out, size_t capacity) {
    if (!name || !name[0] || name[0] == '/' || name[0] == '\\') return false;
    int n = std::snprintf(out, capacity, "%s", dataFolder);
    if (n < 0 || static_cast<size_t>(n) >= capacity) return false;
    size_t length = static_cast<size_t>(n);
    const char* p = name;
    while (*p) {
        const char* end = p;
        while (*end && *end != '/' && *end != '\\') ++end;
        size_t size = static_cast<size_t>(end - p);
        if (size == 2 && p[0] == '.' && p[1] == '.') return false;
        bool last = *end == '\0';
        if (size > 0 && !appendComponent(out, capacity, &length, p, size, last)) return false;
        p = last ? end : end + 1;
    }
    return isReadableFile(out);
}

FileReadError readWholeFile(const char* path, size_t cap, unsigned char** data, size_t* size) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FileReadError::cannotOpen;
    struct stat st;
    FileReadError error = FileReadError::none;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0)
        error = FileReadError::cannotOpen;
    else if (static_cast<unsigned long long>(st.st_size) > cap)
        error = FileReadError::tooLarge;
    unsigned char* buffer = nullptr;
    size_t length = 0;
    if (error == FileReadError::none) {
        size_t capacity = static_cast<size_t>(st.st_size);
        buffer = new (std::nothrow) unsigned char[capacity + 1];
        if (!buffer) error = FileReadError::outOfMemory;
        if (buffer) buffer[capacity] = 0;
        while (buffer && length < capacity) {
            ssize_t n = read(fd, buffer + length, capacity - length);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) error = FileReadError::readError;
            if (n <= 0) break;
            length += static_cast<size_t>(n);
        }
        if (buffer) buffer[length] = 0;
    }
    close(fd);
    if (error != FileReadError::none) {
        delete[] buffer;
        return error;
    }
    *data = buffer;
    *size = length;
    return FileReadError::none;
}
