// The engine's own model file, "gfx": a cObject's mesh in memory order
// (surfaces with vertices, normals and texture coordinates; per material the
// base texture name, triangles, face normals, light-map coordinates and
// colours). Written little-endian; a file whose banner does not start with
// "I" is read byte-swapped. Version 1 files lack normals and are upgraded to
// version 2 when read.
#pragma once
#include <cstddef>
#include <cstdint>

struct Engine;
struct cObject;

// Reads the native model file at `path` into `object`: on success the
// object's previous mesh is released and replaced, the material textures and
// the baked light maps ("<modelName>_<surface><material>_LITE", named after
// the modelName the caller set) are loaded, and 1 is returned. A version-1
// file gets computed normals, is reported on the debugger output and is
// rewritten in place as version 2. 0 when the file cannot be read, is
// truncated or inconsistent, or memory runs out; the object and the texture
// table are then exactly as before, and *reason (when reason is not null) is
// a fixed text saying why, such as "truncated header" or "out of memory".
int readNativeModel(Engine& e, cObject& object, const char* path, const char** reason = nullptr);

// The same for a file held in memory, without the rewrite of old versions
// (their normals are still computed). Returns the file's version byte
// (0..255) when read, -1 when rejected (object and textures untouched).
int parseNativeModel(Engine& e, cObject& object, const uint8_t* data, size_t size,
                     const char** reason = nullptr);

// Encodes the object as a little-endian version-2 file into a new[] buffer
// that the caller frees with delete[]. False, with nothing allocated, when a
// count of the object is negative or memory runs out. Arrays the object lacks
// are written as zeros; a base texture slot that is 0, out of range or unused
// is written as an empty name.
bool encodeNativeModel(const Engine& e, const cObject& object, uint8_t** bytes, size_t* size);

// Writes the object to `path` with its last three characters replaced by
// "gfx" (the native file beside a "3ds" or "obj" model). The file is written
// under a temporary name in the same folder and renamed into place when
// complete, so a failed write leaves any earlier file untouched. False when
// the path is shorter than three characters or the object cannot be encoded,
// written or renamed into place.
bool writeNativeModel(const Engine& e, const cObject& object, const char* path);
