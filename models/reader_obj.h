// The OBJ model reader: positions ("v"), texture coordinates ("vt"),
// polygons ("f") and materials ("mtllib", "usemtl") of a Wavefront OBJ text
// file; everything else is ignored. Each run of vertex lines that follows
// face lines starts a new object, and each object becomes one surface.
//
// Polygons are fanned into triangles (1-2-3, 1-3-4, ...). A corner may be
// written a, a/ta, a/ta/na or a//na; a vertex used with several texture
// pairs is split, so that each surface vertex has one pair, and a corner
// without a texture index takes its object's pair of the same rank (so that
// "texture pair i belongs to vertex i" files read as before). Positive
// indices count file-wide when they all fall among the object's own
// vertices so counted, else from 1 within the object when they all fit
// there, else file-wide with copies of earlier objects' vertices; negative
// indices count back from the last entry read.
//
// Each "usemtl" run of a surface gets its own material from the libraries
// ("Ka", "Kd", "Ks", "Ns", "d", "map_Kd"); faces outside any library
// material get the plain one (black diffuse, white ambient). A file is
// rejected for an index 0 or past the file's vertices, or a surface vertex
// above 65535 in use.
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
