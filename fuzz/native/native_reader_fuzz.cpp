// Fuzz target: arbitrary bytes through the native model reader. A rejected
// file must leave the object empty; a read model must have arrays that cover
// its counts and indices inside its vertices, and must survive a write and a
// second read unchanged (the second encoding equals the first).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/engine.h"
#include "models/mesh.h"
#include "models/native_format.h"
#include "models/object.h"

namespace {

char dataFolder[] = "/tmp/tessark-native-fuzz-XXXXXX";

void removeDataFolder() { rmdir(dataFolder); }

// An Engine without context whose data folder is empty: texture and light
// map lookups run and find nothing.
Engine* makeEngine() {
    if (!mkdtemp(dataFolder)) std::abort();
    std::atexit(removeDataFolder);
    auto* e = new Engine();
    std::snprintf(e->dataFolder, sizeof e->dataFolder, "%s/", dataFolder);
    return e;
}

void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "native reader: %s\n", what);
    std::abort();
}

// Reads every value the counts promise, so that a short array shows up as a
// sanitizer report.
float touchEverything(const cObject& o) {
    float sum = 0;
    auto add = [&sum](const float* v, size_t n) {
        for (size_t i = 0; i < n; ++i) sum += v[i];
    };
    for (int si = 0; si < o.surfaceCount; ++si) {
        const Surface& s = o.surfaces[si];
        size_t vertices = static_cast<size_t>(s.vertexCount);
        size_t texCoords = static_cast<size_t>(s.texCoordCount);
        add(s.vertices, 3 * vertices);
        add(s.normals, 3 * vertices);
        add(s.texCoords, 2 * (texCoords > vertices ? texCoords : vertices));
        for (int mi = 0; mi < s.materialCount; ++mi) {
            const Material& m = s.materials[mi];
            size_t corners = 3 * static_cast<size_t>(m.faceCount);
            for (size_t i = 0; i < corners; ++i)
                require(m.indices[i] < s.vertexCount, "index past the vertices");
            add(m.faceNormals, corners);
            if (m.lightMapData)
                for (size_t i = 0; i < 4 * corners; ++i) sum += static_cast<float>(m.lightMapData[i]);
            add(m.ambient, 4);
            add(m.diffuse, 4);
            add(m.specular, 4);
        }
    }
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Engine* e = makeEngine();
    cObject o;
    o.engine = e;
    std::snprintf(o.modelName, sizeof o.modelName, "fuzz");
    if (parseNativeModel(*e, o, data, size) < 0) {
        require(o.surfaces == nullptr && o.surfaceCount == 0, "a rejected file changed the object");
        return 0;
    }
    volatile float sink = touchEverything(o);
    (void)sink;
    computeBounds(o);

    uint8_t* first = nullptr;
    size_t firstSize = 0;
    require(encodeNativeModel(*e, o, &first, &firstSize), "a model read cannot be written");
    cObject again;
    again.engine = e;
    std::snprintf(again.modelName, sizeof again.modelName, "fuzz");
    require(parseNativeModel(*e, again, first, firstSize) == 2, "a written model does not read");
    uint8_t* second = nullptr;
    size_t secondSize = 0;
    require(encodeNativeModel(*e, again, &second, &secondSize), "a model read back cannot be written");
    require(firstSize == secondSize && std::memcmp(first, second, firstSize) == 0,
            "writing, reading and writing again changed the file");
    delete[] first;
    delete[] second;
    releaseMesh(o);
    releaseMesh(again);
    return 0;
}
