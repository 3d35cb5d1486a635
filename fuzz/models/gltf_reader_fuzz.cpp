// Fuzz target: arbitrary bytes through the glTF reader (JSON or GLB). Images
// are not decoded; external files are looked up in an empty folder.
#include <cstddef>
#include <cstdint>

#include "fuzz/models/mesh_check.h"
#include "models/reader_gltf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Engine& e = fuzzEngine();
    cObject object;
    if (readGltfMemory(e, object, data, size, e.dataFolder, "", "fuzz.glb", false))
        checkMesh(object);
    else if (object.surfaces || object.surfaceCount)
        __builtin_trap();  // a rejection changes nothing
    releaseMesh(object);
    return 0;
}
