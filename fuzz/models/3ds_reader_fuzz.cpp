// Fuzz target: arbitrary bytes through the 3DS reader.
#include <cstddef>
#include <cstdint>

#include "fuzz/models/mesh_check.h"
#include "models/reader_3ds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cObject object;
    if (read3dsMemory(fuzzEngine(), object, data, size))
        checkMesh(object);
    else if (object.surfaces || object.surfaceCount)
        __builtin_trap();  // a rejection changes nothing
    releaseMesh(object);
    return 0;
}
