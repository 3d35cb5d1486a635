// Program entry: see engine/run_options.h for the command line.
#include <cstdio>
#include <cstring>

#include "core/data_files.h"
#include "core/engine.h"
#include "engine/main_loop.h"
#include "engine/run_options.h"
#include "engine/script_check.h"
#include "engine/startup.h"
#include "platform/platform.h"

namespace {

// --check: the data folder as the engine would play it, then the checker.
int checkOnly(const RunOptions& options) {
    char folder[pathCapacity];
    char exe[pathCapacity];
    int n = 0;
    if (options.dataFolder) {
        const size_t length = std::strlen(options.dataFolder);
        // A slash is added only where there is none, so "game" and "game/" both give "game/".
        const bool slash = length > 0 && options.dataFolder[length - 1] == '/';
        n = std::snprintf(folder, sizeof folder, "%s%s", options.dataFolder, slash ? "" : "/");
    } else if (platformExecutableFolder(exe, sizeof exe)) {
        n = std::snprintf(folder, sizeof folder, "%sData/", exe);
    }
    // snprintf returns the length the whole path needs, so a value of the buffer's size or more
    // means it was cut off. n is still 0 when no folder was found.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof folder) {
        std::fprintf(stderr, "tessark: the data folder path is too long\n");
        return 2;
    }
    return checkScript(folder);
}

}  // namespace

int main(int argc, char** argv) {
    RunOptions options;
    char error[512];
    // The tests run left to right and stop at the first failure, so the folders are looked at only
    // once the options have parsed, and error holds that one failure. They come before --help and
    // --check are acted on.
    if (!parseRunOptions(argc, argv, &options, error, sizeof error) ||
        (options.dataFolder && !checkDataFolder(options.dataFolder, error, sizeof error)) ||
        (options.recordFolder && !prepareRecordFolder(options.recordFolder, error, sizeof error))) {
        std::fprintf(stderr, "tessark: %s\n%s\n", error, runUsage);
        return 2;
    }
    if (options.help) {
        std::printf("%s\n%s", runUsage, runHelp);
        return 0;
    }
    if (options.check) return checkOnly(options);
    // A start that failed halfway still needs destroyEngine; after a good start runMainLoop calls
    // it itself.
    if (!createEngine(options)) {
        destroyEngine();
        return 1;
    }
    return runMainLoop();
}
