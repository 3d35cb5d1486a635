// The 3DS model reader: walks the chunk tree of a 3DS file and gives the
// object one surface per triangle mesh and one material per group of faces
// that names a material defined earlier in the file.
//
// The file is parsed at explicit positions: every chunk must lie inside its
// parent and every count must fit its chunk, so nothing is read past the end.
// Such faults, face vertex indices at or above the mesh's point count and
// face-group indices at or above its face count reject the file. Names longer than their limit are
// cut; an object name without a terminator leaves an object without meshes.
#pragma once
#include <cstddef>
#include <cstdint>

struct Engine;
struct cObject;

// Reads the 3DS file at `path` into the object's surfaces, loads the
// materials' textures through the texture bank and computes normals; 1 on
// success. 0 when the file cannot be read, is not a 3DS file or is malformed,
// or memory runs out: the object is then left as it was, and *reason (when
// reason is not null) is a fixed text saying why, such as "chunk length past
// the end of its parent" or "out of memory".
int read3dsModel(Engine& e, cObject& object, const char* path, const char** reason = nullptr);
// The same for a file held in memory.
int read3dsMemory(Engine& e, cObject& object, const uint8_t* data, size_t size,
                  const char** reason = nullptr);
