// First load of a 1,000,000-triangle GLB (written by tools/make_gltf_files.py
// bench): this engine's reader against tinygltf alone parsing the same file
// into its own records, and against Assimp's glTF import (no
// post-processing). Every load runs in a new process, several times, on a
// warm file cache, and keeps its best time; each includes reading the file.
// Ours includes the split into surfaces, the face normals and the vertex
// normals a load computes. Printed: ours over tinygltf (the goal is at most
// 1.3) and Assimp over ours (above 1: ours is faster).
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/fresh_process.h"
#include "core/engine.h"
#include "models/gltf_document.h"
#include "models/object.h"
#include "models/reader_gltf.h"

#ifdef TESSARK_WITH_ASSIMP
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#endif

namespace {

using Clock = std::chrono::steady_clock;
constexpr int runs = 5;

struct Timed {
    long triangles = -1;
    double seconds = 0;
};

double since(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

template <typename Load>
Timed bestOf(Load load) {
    return bestInFreshProcesses<Timed>(runs, load);
}

std::vector<unsigned char> readAll(const std::string& path) {
    std::vector<unsigned char> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    std::fseek(f, 0, SEEK_END);
    bytes.resize(static_cast<size_t>(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
    std::fclose(f);
    return bytes;
}

Timed ours(Engine& e, const std::string& path) {
    return bestOf([&] {
        cObject o;
        auto start = Clock::now();
        int ok = readGltfModel(e, o, path.c_str());
        Timed t{-1, since(start)};
        if (ok) {
            t.triangles = 0;
            for (int s = 0; s < o.surfaceCount; ++s)
                for (int m = 0; m < o.surfaces[s].materialCount; ++m)
                    t.triangles += o.surfaces[s].materials[m].faceCount;
        }
        releaseMesh(o);
        return t;
    });
}

bool skipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int,
               void*) {
    return true;
}

Timed tinygltfAlone(const std::string& path) {
    return bestOf([&] {
        auto start = Clock::now();
        std::vector<unsigned char> bytes = readAll(path);
        tinygltf::TinyGLTF loader;
        loader.SetImageLoader(skipImage, nullptr);
        tinygltf::Model model;
        std::string err, warn;
        bool ok = loader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(),
                                              static_cast<unsigned>(bytes.size()));
        Timed t{-1, since(start)};
        if (ok) {
            t.triangles = 0;
            for (const tinygltf::Mesh& m : model.meshes)
                for (const tinygltf::Primitive& p : m.primitives)
                    t.triangles +=
                        static_cast<long>(model.accessors[static_cast<size_t>(p.indices)].count / 3);
        }
        return t;
    });
}

#ifdef TESSARK_WITH_ASSIMP
Timed assimpImporter(const std::string& path) {
    return bestOf([&] {
        Assimp::Importer importer;
        auto start = Clock::now();
        const aiScene* scene = importer.ReadFile(path, 0);
        Timed t{-1, since(start)};
        if (scene) {
            t.triangles = 0;
            for (unsigned i = 0; i < scene->mNumMeshes; ++i) t.triangles += scene->mMeshes[i]->mNumFaces;
        }
        return t;
    });
}
#endif

}  // namespace

int main(int argc, char** argv) {
    std::string folder = argc > 1 ? argv[1] : TESSARK_MODEL_DATA;
    std::string path = folder + "/grid.glb";
    if (readAll(path).empty()) {
        std::fprintf(stderr, "missing %s (tools/make_gltf_files.py bench %s)\n", path.c_str(),
                     folder.c_str());
        return 1;
    }
    auto e = std::make_unique<Engine>();
    std::snprintf(e->dataFolder, sizeof e->dataFolder, "%s/", folder.c_str());
    Timed mine = ours(*e, path), library = tinygltfAlone(path);
    std::printf("%-10s %12s %10s\n", "reader", "triangles", "ms");
    std::printf("%-10s %12ld %10.1f\n", "tessark", mine.triangles, 1000 * mine.seconds);
    std::printf("%-10s %12ld %10.1f\n", "tinygltf", library.triangles, 1000 * library.seconds);
#ifdef TESSARK_WITH_ASSIMP
    Timed assimp = assimpImporter(path);
    std::printf("%-10s %12ld %10.1f\n", "Assimp", assimp.triangles, 1000 * assimp.seconds);
#endif
    if (mine.triangles > 0 && library.triangles > 0)
        std::printf("tessark / tinygltf alone: %.2f (goal: at most 1.3)\n", mine.seconds / library.seconds);
#ifdef TESSARK_WITH_ASSIMP
    if (mine.triangles > 0 && assimp.triangles > 0)
        std::printf("Assimp / tessark: %.2f (above 1: tessark faster)\n", assimp.seconds / mine.seconds);
#endif
    return 0;
}
