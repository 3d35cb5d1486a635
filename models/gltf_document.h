// Parsing a glTF 2.0 document (JSON text or a GLB container) into tinygltf's
// records, with everything the library would do on its own fenced in: it
// reads no file outside the model's folder (its file callbacks resolve names
// through the data-folder lookup and refuse absolute names and ".."), it
// decodes no image (encoded image bytes are handed back for the engine's own
// image path), and no exception it throws leaves this boundary.
#pragma once
#include <cstddef>
#include <cstdint>
// The library's writer, compiled with its implementation, needs it.
#include <fstream>

#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_FS
#include <tiny_gltf.h>

// Reasons the document parser gives.
constexpr const char* refusedMalformedJson = "malformed JSON";
constexpr const char* refusedLeavesFolder = "URI leaves the data folder";

// Parses `size` bytes: a GLB container when they start with "glTF", JSON
// text otherwise. External buffers are read from `folder` (a path ending in
// "/"); external images are not read (their URIs stay in the records), and an
// embedded image (a data URI) keeps its encoded bytes in `image`. True when
// parsed; false with *reason a fixed text saying why (such as "malformed
// JSON", "URI leaves the data folder" or "out of memory"), the model then in
// an unspecified state for the caller to drop.
bool parseGltfDocument(const uint8_t* bytes, size_t size, const char* folder, tinygltf::Model* model,
                       const char** reason);

// Whether a URI (percent-decoded) names a file outside the folder it is
// relative to: an absolute name, a drive letter or a ".." component.
bool uriLeavesFolder(const char* uri);

// The URI with its %XX escapes decoded into `out` (capacity bytes); false
// when it does not fit or an escape is malformed.
bool decodeUri(const char* uri, char* out, size_t capacity);
