// The OBJ model reader: positions ("v"), texture coordinates ("vt") and
// triangles ("f") of a Wavefront OBJ text file; everything else is ignored.
// Each run of vertex lines that follows face lines starts a new object, and
// each object becomes one surface with one plain material (black diffuse,
// white ambient). Texture coordinate i belongs to vertex i.
//
// Face indices count vertices from the file's first (1) and are made
// zero-based within their object. A face corner may be written a, a/ta,
// a/ta/na or a//na; only a is used, and only the first three corners. A file
// with an index outside its object's vertices, or above 65535 within it, is
// rejected.
#pragma once
#include <cstddef>

struct Engine;
struct cObject;

// Reads the OBJ file at `path` into the object's surfaces and computes
// normals; 1 on success. 0 when the file cannot be read, an index is out of
// range or memory runs out: the object is then left as it was, and *reason
// (when reason is not null) is a fixed text saying why, such as "face index
// 0" or "out of memory".
int readObjModel(Engine& e, cObject& object, const char* path, const char** reason = nullptr);
// The same for file text held in memory.
int readObjMemory(Engine& e, cObject& object, const char* text, size_t size, const char** reason = nullptr);
