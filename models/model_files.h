// The model files a name may have in the data folder, the reader of each,
// and the order in which they are tried: the native "gfx" file (it holds
// baked light maps), then "3ds", then "obj", then glTF: "gltf" and "glb".
#pragma once

#include "core/engine.h"

struct cObject;

// Reads the model file at `path` into the object; 1 when read. 0 when the
// file is refused, with *reason (when reason is not null) a fixed text
// saying why; the object is then left as it was.
using ModelReader = int (*)(Engine& e, cObject& object, const char* path, const char** reason);

struct ModelFileKind {
    const char* extension;
    ModelReader read;
};

constexpr int modelFileKindCount = 5;
extern const ModelFileKind modelFileKinds[];

// A model file found in the data folder: its kind (an index into
// modelFileKinds) and its resolved path.
struct ModelFile {
    int kind = -1;
    char path[pathCapacity] = {};
};

// Finds the first existing file "<name>.<extension>" in the data folder
// whose kind is `from` or later, in the order of modelFileKinds. False when
// none exists (or `from` is out of range); *out is then unchanged.
bool findModelFile(const char* dataFolder, const char* name, int from, ModelFile* out);

// Reads `file` into the object with the reader of its kind. When that reader
// refuses it, the reason goes to the debugger output ("model <path> refused:
// <reason>") and the later kinds' files of `name` are tried in turn. 1 when a
// file was read, 0 when none was.
int readModelFile(Engine& e, cObject& object, const char* name, const ModelFile& file);
