// Finding files in the data folder. Names come from scripts and from inside
// model files, often written on Windows: "\" separates folders and the case
// of a name need not match the file's.
#pragma once
#include <cstddef>

// Resolves `name` inside `dataFolder` (which ends in "/") into `out`: each
// component is taken by its exact name first, else by the first entry of
// that folder whose name matches ignoring case. "\" counts as "/". An
// absolute name, a ".." component, an empty name or a path that does not fit
// in `capacity` is refused. True when the result is a regular file that
// opens for reading.
bool findDataFile(const char* dataFolder, const char* name, char* out, size_t capacity);

// True when `path` is a regular file that opens for reading.
bool isReadableFile(const char* path);

// Why readWholeFile gave nothing.
enum class FileReadError { none, cannotOpen, tooLarge, outOfMemory, readError };

// Reads the whole regular file at `path` into a new[] buffer the caller
// frees with delete[]; a zero byte follows the data (drivers that take a
// program text with its length may still read it up to a zero). A file
// larger than `cap` bytes is refused before anything is allocated; a file
// that shrinks while being read ends where it ends. On failure nothing is
// returned and the result says why.
FileReadError readWholeFile(const char* path, size_t cap, unsigned char** data, size_t* size);
