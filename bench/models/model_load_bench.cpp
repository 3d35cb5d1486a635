// Load time of the same 1,000,000 triangles as an OBJ file and as a 3DS file
// of 100 meshes (written by tools/make_model_files.py bench), read by this
// engine's readers and, side by side, by Assimp, tinyobjloader and lib3ds,
// each only parsing into memory (no post-processing). Every reader runs
// several times, each run a first load in a new process, on a warm file
// cache, and keeps its best time; freeing the result is not timed. Our time includes the face and vertex
// normals that a load computes; the time of that step alone is printed after the table. Ratios are the other
// reader's time over ours: above 1 means ours is faster.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/fresh_process.h"
#include "core/engine.h"
#include "models/mesh.h"
#include "models/object.h"
#include "models/reader_3ds.h"
#include "models/reader_obj.h"

#ifdef TESSARK_WITH_ASSIMP
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#endif
#ifdef TESSARK_WITH_TINYOBJLOADER
#include <tiny_obj_loader.h>
#endif
#ifdef TESSARK_WITH_LIB3DS
#include <lib3ds/file.h>
#include <lib3ds/mesh.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
constexpr int runs = 5;

double seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// One timed load: returns the triangles read (-1 on failure) and its time.
struct Timed {
    long triangles = -1;
    double seconds = 0;
    double normalsSeconds = 0;  // ours only: recomputing the normals of the result
};

struct Line {
    std::string format, reader;
    Timed best;
};

template <typename Load>
Timed bestOf(Load load) {
    return bestInFreshProcesses<Timed>(runs, load);
}

long triangles(const cObject& o) {
    long n = 0;
    for (int s = 0; s < o.surfaceCount; ++s)
        for (int m = 0; m < o.surfaces[s].materialCount; ++m) n += o.surfaces[s].materials[m].faceCount;
    return n;
}

// Our reader, and the time of the normals step on its result.
template <typename Reader>
Timed ours(Engine& e, const std::string& path, Reader read) {
    return bestOf([&] {
        cObject o;
        auto start = Clock::now();
        int ok = read(e, o, path.c_str(), nullptr);
        Timed t{ok ? triangles(o) : -1, seconds(start, Clock::now())};
        auto normalsStart = Clock::now();
        computeNormals(e, o);
        t.normalsSeconds = seconds(normalsStart, Clock::now());
        releaseMesh(o);
        return t;
    });
}

#ifdef TESSARK_WITH_ASSIMP
Timed assimpImporter(const std::string& path) {
    return bestOf([&] {
        Assimp::Importer importer;
        auto start = Clock::now();
        const aiScene* scene = importer.ReadFile(path, 0);
        Timed t{-1, seconds(start, Clock::now())};
        if (scene) {
            t.triangles = 0;
            for (unsigned i = 0; i < scene->mNumMeshes; ++i) t.triangles += scene->mMeshes[i]->mNumFaces;
        }
        return t;
    });
}
#endif

#ifdef TESSARK_WITH_TINYOBJLOADER
Timed tinyObjLoader(const std::string& path) {
    return bestOf([&] {
        tinyobj::ObjReader reader;
        tinyobj::ObjReaderConfig config;
        config.triangulate = false;  // the file has triangles only
        auto start = Clock::now();
        bool ok = reader.ParseFromFile(path, config);
        Timed t{-1, seconds(start, Clock::now())};
        if (ok) {
            t.triangles = 0;
            for (const tinyobj::shape_t& shape : reader.GetShapes())
                t.triangles += static_cast<long>(shape.mesh.num_face_vertices.size());
        }
        return t;
    });
}
#endif

#ifdef TESSARK_WITH_LIB3DS
Timed lib3dsLoader(const std::string& path) {
    return bestOf([&] {
        auto start = Clock::now();
        Lib3dsFile* file = lib3ds_file_load(path.c_str());
        Timed t{-1, seconds(start, Clock::now())};
        if (file) {
            t.triangles = 0;
            for (Lib3dsMesh* m = file->meshes; m; m = m->next) t.triangles += static_cast<long>(m->faces);
            lib3ds_file_free(file);
        }
        return t;
    });
}
#endif

// Reads the file once so that every reader finds it in the page cache.
bool warm(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<char> buffer(1 << 20);
    while (std::fread(buffer.data(), 1, buffer.size(), f) > 0) {
    }
    std::fclose(f);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder = argc > 1 ? argv[1] : TESSARK_MODEL_DATA;
    std::string obj = folder + "/grid.obj", tds = folder + "/grid.3ds";
    if (!warm(obj) || !warm(tds)) {
        std::fprintf(stderr, "missing %s or %s (tools/make_model_files.py bench %s)\n", obj.c_str(),
                     tds.c_str(), folder.c_str());
        return 1;
    }
    auto e = std::make_unique<Engine>();
    std::snprintf(e->dataFolder, sizeof e->dataFolder, "%s/", folder.c_str());

    std::vector<Line> lines;
    // grid.obj: triangles with texture indices equal to vertex indices;
    // grid_quads.obj: quads whose corners split every position;
    // grid_plain.obj: triangles without texture coordinates.
    for (const char* name : {"grid.obj", "grid_quads.obj", "grid_plain.obj"}) {
        std::string path = folder + "/" + name;
        if (!warm(path)) continue;
        std::string format = name;
        format.resize(format.size() - 4);
        lines.push_back({format, "tessark", ours(*e, path, readObjModel)});
#ifdef TESSARK_WITH_TINYOBJLOADER
        lines.push_back({format, "tinyobjloader", tinyObjLoader(path)});
#endif
#ifdef TESSARK_WITH_ASSIMP
        lines.push_back({format, "Assimp", assimpImporter(path)});
#endif
    }
    lines.push_back({"3DS", "tessark", ours(*e, tds, read3dsModel)});
#ifdef TESSARK_WITH_LIB3DS
    lines.push_back({"3DS", "lib3ds", lib3dsLoader(tds)});
#endif
#ifdef TESSARK_WITH_ASSIMP
    lines.push_back({"3DS", "Assimp", assimpImporter(tds)});
#endif

    std::printf("%-14s %-15s %12s %10s %16s %8s\n", "format", "reader", "triangles", "best ms",
                "Mtriangles/s", "ratio");
    double oursSeconds = 0;
    for (const Line& l : lines) {
        if (l.reader == "tessark") oursSeconds = l.best.seconds;
        if (l.best.triangles < 0) {
            std::printf("%-14s %-15s failed to read the file\n", l.format.c_str(), l.reader.c_str());
            continue;
        }
        std::printf("%-14s %-15s %12ld %10.1f %16.2f %8.2f\n", l.format.c_str(), l.reader.c_str(),
                    l.best.triangles, l.best.seconds * 1e3, l.best.triangles / l.best.seconds / 1e6,
                    l.best.seconds / oursSeconds);
    }
    for (const Line& l : lines)
        if (l.reader == "tessark")
            std::printf("normals within our %s load: %.1f ms\n", l.format.c_str(),
                        l.best.normalsSeconds * 1e3);
    return 0;
}
