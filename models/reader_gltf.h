// The glTF 2.0 model reader: a ".gltf" file (JSON, with buffers and images
// as data URIs or as files beside it) or a ".glb" container.
//
// The default scene's nodes (every root node when the file has no scene) are
// flattened into the object's space through their matrices or
// translation-rotation-scale; coordinates are kept as the file has them.
// Each mesh a node places becomes one surface and each of its triangle
// primitives (strips and fans are turned into triangles) a material of it;
// a surface that would pass 65,536 vertices is continued in a new one.
// POSITION, NORMAL and TEXCOORD_0 are read (normals are computed where the
// file has none), from 8-, 16- and 32-bit indices or none. Materials map onto
// the fixed-function terms as the README's glTF section lists.
//
// Refused: malformed JSON or GLB, buffers shorter than their views, accessors
// past their views, index values past the vertex count, points and lines,
// required extensions (Draco and meshopt compression named as such), URIs
// that leave the data folder, and references to records that do not exist.
#pragma once
#include <cstddef>
#include <cstdint>

struct Engine;
struct cObject;
namespace tinygltf {
class Model;
}

// Reads the glTF or GLB file at `path` into the object's surfaces, loads its
// images through the texture bank and computes normals; 1 on success. 0 when
// the file is refused: the object and the texture table are then as they
// were, and *reason (when reason is not null) is a fixed text saying why,
// such as "index past the vertex count" or "out of memory".
int readGltfModel(Engine& e, cObject& object, const char* path, const char** reason = nullptr);

// The same for a file held in memory, its external files looked up in
// `folder` (ending in "/"); texture names are made from `textureFolder` (the
// model's folder inside the data folder, "" or ending in "/") and `name`.
// With `loadImages` false no image is decoded and no texture is made.
int readGltfMemory(Engine& e, cObject& object, const uint8_t* data, size_t size, const char* folder,
                   const char* textureFolder, const char* name, bool loadImages,
                   const char** reason = nullptr);

// The second half of the reader, for a document already parsed (see
// gltf_document.h): checks it and builds the object from it, as
// readGltfMemory does after parsing.
int buildGltfModel(Engine& e, cObject& object, const tinygltf::Model& model, const char* textureFolder,
                   const char* name, bool loadImages, const char** reason = nullptr);
