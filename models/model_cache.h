// Models kept for reuse while the script is watched: each entry is an
// object exactly as loading its model file left it (mesh, materials and the
// texture slots they name), keyed by the file's path, size and change time.
// Loading a model whose file has not changed copies the entry instead of
// reading the file; a file saved since has another key and is read again.
//
// Reload: markModelsUnclaimed at the reload, every copy made claims its
// entry, and releaseUnclaimedModels afterwards frees the entries the new
// script did not load again.
//
// Pool: modelCacheCapacity entries; when all are taken a model is simply
// not kept and is read from its file each time.
#pragma once
#include <cstdint>

#include "core/engine.h"

struct cObject;
struct ModelFile;

constexpr int modelCacheCapacity = 64;

// A texture slot a kept model names, with the name the slot held when the
// model was kept: a slot freed and filled again holds another image.
struct KeptTexture {
    int16_t slot = 0;
    char name[sizeof TextureSlot::name] = {};
};

struct ModelCacheEntry {
    cObject* model = nullptr;         // owns its mesh; null: the entry is free
    KeptTexture* textures = nullptr;  // the slots the model names, textureCount of them
    int32_t textureCount = 0;
    char path[pathCapacity] = {};
    int64_t size = 0;
    int64_t changeTime = 0;  // nanoseconds
    bool claimed = true;     // copied since the last markModelsUnclaimed
};

struct ModelCache {
    ModelCacheEntry entries[modelCacheCapacity];
};

// Copies the kept model of `file` into `object` (everything the load sets,
// with a mesh of its own; `engine`, `serial` and `drawMode` stay the
// object's), claims it and the texture slots it names. False when the file
// is not kept, has changed, or a slot it names no longer holds the texture
// of the name it held when the model was kept (the entry is then dropped);
// the object is untouched then.
bool copyKeptModel(Engine& e, ModelCache& cache, const ModelFile& file, cObject& object);
// Keeps a copy of `object`, just loaded from `file`, with the names of the
// texture slots it names. Does nothing when the file cannot be examined, the
// pool is full or memory runs out.
void keepModel(const Engine& e, ModelCache& cache, const ModelFile& file, const cObject& object);

void markModelsUnclaimed(ModelCache& cache);
// Frees the entries not claimed since markModelsUnclaimed; returns how many.
int releaseUnclaimedModels(ModelCache& cache);
// Frees every entry.
void clearModelCache(ModelCache& cache);
