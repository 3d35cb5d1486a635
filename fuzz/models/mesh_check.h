// Shared by the model reader fuzz targets: a model the reader accepted must
// be one that draws without leaving its arrays, and is then released.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "core/engine.h"
#include "models/object.h"

// An Engine whose data folder is an empty temporary folder (removed at exit),
// so texture names read from a model are looked up but never found.
inline Engine& fuzzEngine() {
    static char folder[] = "/tmp/tessark-fuzz-models-XXXXXX";
    static Engine* e = [] {
        if (!mkdtemp(folder)) std::abort();
        std::atexit([] { rmdir(folder); });
        auto* engine = new Engine;
        std::snprintf(engine->dataFolder, sizeof engine->dataFolder, "%s/", folder);
        return engine;
    }();
    return *e;
}

// Every index addresses a vertex, every vertex has a texture pair and a
// normal; each array is touched to its end so the sanitizer sees its size.
inline void checkMesh(const cObject& o) {
    volatile float sink = 0;
    for (int s = 0; s < o.surfaceCount; ++s) {
        const Surface& surface = o.surfaces[s];
        if (surface.texCoordCount < surface.vertexCount) __builtin_trap();
        for (int v = 0; v < surface.vertexCount; ++v)
            sink = sink + surface.vertices[3 * v + 2] + surface.normals[3 * v + 2];
        if (surface.texCoordCount > 0) sink = sink + surface.texCoords[2 * surface.texCoordCount - 1];
        for (int m = 0; m < surface.materialCount; ++m) {
            const Material& mat = surface.materials[m];
            for (int i = 0; i < 3 * mat.faceCount; ++i)
                if (mat.indices[i] >= surface.vertexCount) __builtin_trap();
            if (mat.faceCount > 0) sink = sink + mat.faceNormals[3 * mat.faceCount - 1];
        }
    }
}
