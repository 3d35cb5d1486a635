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
