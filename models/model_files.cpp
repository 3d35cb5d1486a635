// Model files and their readers; see model_files.h.
#include "models/model_files.h"

#include <cstdio>
#include <iterator>

#include "core/data_files.h"
#include "core/debug_message.h"
#include "models/native_format.h"
#include "models/reader_3ds.h"
#include "models/reader_gltf.h"
#include "models/reader_obj.h"

// Turns a model name into a file on disk and passes it to the reader of its format, moving on to a
// later format when a reader refuses. Table order is the search priority, and a row's index is the
// kind kept in ModelFile, so reordering rows changes which file wins.
const ModelFileKind modelFileKinds[] = {
    {"gfx", readNativeModel},  // the engine's own, with baked light maps
    {"3ds", read3dsModel},     // 3D Studio chunks
    {"obj", readObjModel},     // Wavefront text
    {"gltf", readGltfModel},   // glTF 2.0 text, then its binary container
    {"glb", readGltfModel},
};
static_assert(std::size(modelFileKinds) == modelFileKindCount);

bool findModelFile(const char* dataFolder, const char* name, int from, ModelFile* out) {
    for (int kind = from < 0 ? 0 : from; kind < modelFileKindCount; ++kind) {
        char file[pathCapacity], path[pathCapacity];
        int n = std::snprintf(file, sizeof file, "%s.%s", name, modelFileKinds[kind].extension);
        // A name too long for the buffer skips this kind instead of being looked up truncated.
        if (n < 0 || static_cast<size_t>(n) >= sizeof file ||
            !findDataFile(dataFolder, file, path, sizeof path))
            continue;
        out->kind = kind;
        std::snprintf(out->path, sizeof out->path, "%s", path);
        return true;
    }
    return false;
}

int readModelFile(Engine& e, cObject& object, const char* name, const ModelFile& file) {
    ModelFile next = file;
    while (next.kind >= 0 && next.kind < modelFileKindCount) {
        const char* reason = nullptr;
        ++e.modelFilesRead;
        if (modelFileKinds[next.kind].read(e, object, next.path, &reason)) return 1;
        debugMessage("model %s refused: %s", next.path, reason ? reason : "unreadable");
        // Starting past the refused kind makes the loop end: after glb (4) the search begins at 5
        // and finds nothing.
        if (!findModelFile(e.dataFolder, name, next.kind + 1, &next)) break;
    }
    return 0;
}
