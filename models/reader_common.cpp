// Shared pieces of the model readers; see reader_common.h.
#include "models/reader_common.h"

#include <cstdio>
#include <new>

#include "engine/data_files.h"
#include "models/object.h"

bool readFileBytes(const char* path, FileBytes* out) {
    *out = FileBytes{};
    if (!isReadableFile(path)) return false;  // a folder has no size to read
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    bool ok = size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
    // One byte more than needed, so that an empty file still gets a buffer.
    uint8_t* data =
        ok ? static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size) + 1)) : nullptr;
    ok = data && std::fread(data, 1, static_cast<size_t>(size), f) == static_cast<size_t>(size);
    std::fclose(f);
    if (!ok) {
        std::free(data);
        return false;
    }
    out->data = data;
    out->size = static_cast<size_t>(size);
    return true;
}

void freeFileBytes(FileBytes& bytes) {
    std::free(bytes.data);
    bytes = FileBytes{};
}

bool allocateSurface(Surface& s, int32_t vertexCount, int32_t texCoordCount) {
    size_t vertices = static_cast<size_t>(vertexCount);
    size_t pairs = static_cast<size_t>(texCoordCount > vertexCount ? texCoordCount : vertexCount);
    s.vertexCount = vertexCount;
    s.texCoordCount = static_cast<int32_t>(pairs);
    s.vertices = new (std::nothrow) float[3 * vertices];
    s.normals = new (std::nothrow) float[3 * vertices];
    s.texCoords = new (std::nothrow) float[2 * pairs]();
    return s.vertices && s.normals && s.texCoords;
}

void freeSurfaces(Surface* surfaces, int32_t count) {
    cObject holder;
    holder.surfaces = surfaces;
    holder.surfaceCount = count;
    releaseMesh(holder);
}

void installSurfaces(cObject& object, Surface* surfaces, int32_t count) {
    releaseMesh(object);
    object.surfaces = surfaces;
    object.surfaceCount = count;
}
