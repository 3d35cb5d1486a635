// Program entry: tessark [--data DIR]
#include <cstdio>
#include <cstring>

#include "engine/engine.h"
#include "engine/main_loop.h"

int main(int argc, char** argv) {
    const char* dataFolder = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
            dataFolder = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--data DIR]\n", argv[0]);
            return 2;
        }
    }
    if (!createEngine(dataFolder)) {
        destroyEngine();
        return 1;
    }
    return runMainLoop();
}
