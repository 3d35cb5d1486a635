// Program entry: see engine/run_options.h for the command line.
#include <cstdio>

#include "core/engine.h"
#include "engine/main_loop.h"
#include "engine/run_options.h"
#include "engine/startup.h"

int main(int argc, char** argv) {
    RunOptions options;
    char error[512];
    if (!parseRunOptions(argc, argv, &options, error, sizeof error) ||
        (options.recordFolder && !prepareRecordFolder(options.recordFolder, error, sizeof error))) {
        std::fprintf(stderr, "tessark: %s\n%s\n", error, runUsage);
        return 2;
    }
    if (!createEngine(options)) {
        destroyEngine();
        return 1;
    }
    return runMainLoop();
}
