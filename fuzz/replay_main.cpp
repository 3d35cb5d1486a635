// Replays a fuzz target's inputs without libFuzzer: every file named on the
// command line (or found in a named folder) goes through
// LLVMFuzzerTestOneInput once. Lets the ordinary test suite, built with any
// compiler and any sanitizer, run each target's seed corpus.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
bool runFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return true;
}

bool runPath(const std::string& path, int* count) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        std::fprintf(stderr, "no such input: %s\n", path.c_str());
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        ++*count;
        return runFile(path);
    }
    DIR* dir = opendir(path.c_str());
    if (!dir) return false;
    bool ok = true;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        ok = runPath(path + "/" + name, count) && ok;
    }
    closedir(dir);
    return ok;
}
}  // namespace

int main(int argc, char** argv) {
    int count = 0;
    bool ok = true;
    for (int i = 1; i < argc; ++i) ok = runPath(argv[i], &count) && ok;
    std::printf("replayed %d inputs\n", count);
    return ok && count > 0 ? 0 : 1;
}
