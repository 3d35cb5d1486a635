// Models kept for reuse; see model_cache.h.
#include "models/model_cache.h"

#include <sys/stat.h>

#include <cstring>
#include <initializer_list>
#include <new>

#include "models/mesh.h"
#include "models/model_files.h"
#include "models/object.h"
#include "resources/texture_bank.h"

namespace {

// Stores deep copies of loaded models in a fixed array and gives out further deep copies on
// request. keepModel fills the first free entry, recording the file's size and modification time
// and the names in its texture slots; copyKeptModel compares these again before it trusts the
// entry. A null model pointer marks an entry as free, and freeEntry restores that state whenever
// an entry is dropped or only partly built.
bool fileIdentity(const char* path, int64_t* size, int64_t* changeTime) {
    struct stat st;
    // On failure neither output is written. The time is whole nanoseconds: 2 s and 5 ns give
    // 2000000005.
    if (stat(path, &st) != 0) return false;
    *size = static_cast<int64_t>(st.st_size);
    *changeTime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

// A new array holding `count` elements of `from`; null for a null source
// (*failed is set when memory runs out).
template <typename T>
T* copyArray(const T* from, size_t count, bool* failed) {
    if (!from) return nullptr;
    // An empty but present array still gets one element, so the copy is non-null like its source.
    T* to = new (std::nothrow) T[count == 0 ? 1 : count];
    if (!to) {
        *failed = true;
        return nullptr;
    }
    std::memcpy(to, from, count * sizeof(T));
    return to;
}

// `to` := `from` with a mesh of its own. False when memory ran out; `to`
// then holds what was copied, which releaseMesh frees.
bool copyObject(const cObject& from, cObject& to) {
    // This also copies the pointer to the source's surfaces, so it is cleared before any return;
    // otherwise releaseMesh on `to` would free the source's mesh.
    to = from;
    to.surfaces = nullptr;
    to.surfaceCount = 0;
    if (from.surfaceCount == 0) return true;
    to.surfaces = new (std::nothrow) Surface[static_cast<size_t>(from.surfaceCount)];
    if (!to.surfaces) return false;
    bool failed = false;
    for (int32_t s = 0; s < from.surfaceCount; ++s) {
        const Surface& a = from.surfaces[s];
        Surface& b = to.surfaces[s];
        // Until the three copies below replace them, the array pointers still belong to `a`;
        // surfaceCount therefore rises only after them.
        b = a;
        b.materials = nullptr;
        b.materialCount = 0;
        const auto vertices = static_cast<size_t>(a.vertexCount);
        b.vertices = copyArray(a.vertices, 3 * vertices, &failed);
        b.normals = copyArray(a.normals, 3 * vertices, &failed);
        b.texCoords = copyArray(a.texCoords, 2 * static_cast<size_t>(a.texCoordCount), &failed);
        ++to.surfaceCount;  // from here on releaseMesh frees this surface's arrays
        if (a.materialCount > 0) {
            b.materials = new (std::nothrow) Material[static_cast<size_t>(a.materialCount)];
            if (!b.materials) return false;
            b.materialCount = a.materialCount;
        }
        for (int32_t k = 0; k < a.materialCount; ++k) {
            const Material& m = a.materials[k];
            Material& n = b.materials[k];
            n = m;
            const auto faces = static_cast<size_t>(m.faceCount);
            // Sizes are per triangle: two faces take 6 indices, 6 normal floats, 24 light-map
            // values, and 18 floats each for tangents and binormals.
            n.indices = copyArray(m.indices, 3 * faces, &failed);
            n.faceNormals = copyArray(m.faceNormals, 3 * faces, &failed);
            n.lightMapData = copyArray(m.lightMapData, 12 * faces, &failed);
            n.tangents = copyArray(m.tangents, 9 * faces, &failed);
            n.binormals = copyArray(m.binormals, 9 * faces, &failed);
            n.adjacency = nullptr;  // made again when a shadow needs it
        }
        // Checked only here because a failed copyArray returns null and the remaining pointers
        // must still be replaced, leaving none that refers to the source's arrays.
        if (failed) return false;
    }
    return true;
}

// Calls visit(slot) for every texture slot the model names.
template <typename Visit>
bool eachTexture(const cObject& o, Visit visit) {
    // Slot 0 means no texture and is skipped. A visit that returns false ends the walk, and a slot
    // named by several materials is visited once for each use.
    if (o.cubeMap != 0 && !visit(o.cubeMap)) return false;
    for (int32_t s = 0; s < o.surfaceCount; ++s)
        for (int32_t k = 0; k < o.surfaces[s].materialCount; ++k) {
            const Material& m = o.surfaces[s].materials[k];
            for (int16_t slot : {m.baseTexture, m.bumpTexture, m.bumpTexture2, m.normalTexture,
                                 m.specularTexture, m.envTexture, m.lightTexture})
                if (slot != 0 && !visit(slot)) return false;
        }
    return true;
}

void freeEntry(ModelCacheEntry& entry) {
    if (entry.model) releaseMesh(*entry.model);
    delete entry.model;
    delete[] entry.textures;
    // The reset nulls the pointers and the count, so freeing an already free entry is harmless, as
    // clearModelCache relies on.
    entry = ModelCacheEntry{};
}

// Notes the names of the slots the entry's model names. False when memory
// runs out.
bool noteTextures(const Engine& e, ModelCacheEntry& entry) {
    int32_t count = 0;
    // The first walk only counts, repeats included, and its visitor returns true so that it
    // reaches the end; the second walk then fits the array exactly.
    eachTexture(*entry.model, [&](int) { return ++count > 0; });
    entry.textures = new (std::nothrow) KeptTexture[static_cast<size_t>(count) + 1];
    if (!entry.textures) return false;
    return eachTexture(*entry.model, [&](int slot) {
        // A slot that is out of range or unused has no name to compare later, so the whole model
        // is not kept.
        if (slot <= 0 || slot >= textureSlotCapacity || !e.textures[slot].used) return false;
        KeptTexture& t = entry.textures[entry.textureCount++];
        t.slot = static_cast<int16_t>(slot);
        std::memcpy(t.name, e.textures[slot].name, sizeof t.name);
        return true;
    });
}

// Whether every slot the entry names still holds the texture it held.
bool texturesStillThere(const Engine& e, const ModelCacheEntry& entry) {
    for (int32_t i = 0; i < entry.textureCount; ++i) {
        const KeptTexture& t = entry.textures[i];
        const TextureSlot& slot = e.textures[t.slot];
        if (!slot.used || std::strcmp(slot.name, t.name) != 0) return false;
    }
    return true;
}

}  // namespace

bool copyKeptModel(Engine& e, ModelCache& cache, const ModelFile& file, cObject& object) {
    int64_t size = 0, changeTime = 0;
    if (!fileIdentity(file.path, &size, &changeTime)) return false;
    for (ModelCacheEntry& entry : cache.entries) {
        if (!entry.model || std::strcmp(entry.path, file.path) != 0) continue;
        if (entry.size != size || entry.changeTime != changeTime || !texturesStillThere(e, entry)) {
            freeEntry(entry);
            return false;
        }
        // Built in a local object so that running out of memory leaves the caller's object
        // untouched; the entry stays kept in that case.
        cObject copy;
        if (!copyObject(*entry.model, copy)) {
            releaseMesh(copy);
            return false;
        }
        copy.engine = object.engine;
        copy.serial = object.serial;
        copy.drawMode = object.drawMode;
        // The mesh pointers pass to the caller's object here, so `copy` must not be released
        // afterwards.
        object = copy;
        entry.claimed = true;
        eachTexture(*entry.model, [&](int slot) {
            claimTexture(e, slot);
            return true;
        });
        return true;
    }
    return false;
}

void keepModel(const Engine& e, ModelCache& cache, const ModelFile& file, const cObject& object) {
    for (ModelCacheEntry& entry : cache.entries) {
        if (entry.model) continue;
        // Runs before the model is set, so a failure here leaves the entry free.
        if (!fileIdentity(file.path, &entry.size, &entry.changeTime)) return;
        entry.model = new (std::nothrow) cObject;
        // The order matters: noteTextures walks the copy made just before it. freeEntry cleans up
        // after a failure at any of the three steps.
        if (!entry.model || !copyObject(object, *entry.model) || !noteTextures(e, entry)) {
            freeEntry(entry);
            return;
        }
        std::memcpy(entry.path, file.path, sizeof entry.path);
        entry.claimed = true;
        return;
    }
}

void markModelsUnclaimed(ModelCache& cache) {
    for (ModelCacheEntry& entry : cache.entries) entry.claimed = false;
}

// Free entries are skipped, so with three kept models of which one was claimed, two are freed and
// 2 is returned.
int releaseUnclaimedModels(ModelCache& cache) {
    int released = 0;
    for (ModelCacheEntry& entry : cache.entries)
        if (entry.model && !entry.claimed) {
            freeEntry(entry);
            ++released;
        }
    return released;
}

void clearModelCache(ModelCache& cache) {
    for (ModelCacheEntry& entry : cache.entries) freeEntry(entry);
}
