// The scene registry: the four registry statements of the script, "load",
// "delete", "new" and "status", and the removal of every element. The slot
// arrays themselves are the Engine's (core/engine.h).
// Class names are matched as keywords (first keyword of the list found in
// the name wins), each statement with its own list and order.
#pragma once
#include <cstddef>
#include <cstdint>

struct Engine;
struct KeywordList;

// "load": the first of name.gfx, .3ds, .obj (model), .png, .jpg (texture),
// .vp, .fp (ARB program), .vert, .frag (GLSL program) that exists decides
// the kind. Returns 0 and the kind's result in `out`, or 1 (unrecognised)
// when no such file exists.
int loadResource(Engine& e, const char* name, int32_t& out);
// Whether "load" of `name` finds any of its files in the data folder.
bool loadFileExists(const char* dataFolder, const char* name);
// The files "load" tries for `name`, in order, as a list for a message
// ("crate.gfx, crate.3ds, ... or crate.frag"); cut to fit `capacity`.
void describeLoadFiles(const char* name, char* out, size_t capacity);
// The class keywords of "new", "delete" or "status" (by their categories,
// 52, 51 and 53), in test order; an empty list for other categories.
KeywordList registryClassKeywords(int category);
// "new": creates an element of the class named; `out` is its slot (-1 when
// the array is full or the class cannot be created), or 1 / 0 for singletons.
int createElement(Engine& e, const char* className, float a, float b, int32_t& out);
// "delete": removes the element in slot trunc(a); `out` is always 1.
int deleteElement(Engine& e, const char* className, float a, int32_t& out);
// "status": an element's active flag, a stored position or rotation, key
// state or the picked object. Empty and out-of-range slots give 0.
int queryStatus(Engine& e, const char* query, float value, int32_t& out);

// Deletes every scene element and the script runner, frees the font tables,
// deletes the font texture and the scene cube map, sets every count to 0.
// Returns 1.
int removeAllElements(Engine& e);

// Removes the engine's script runner, if any: it is deactivated and freed,
// and its thread, if any, is asked to stop (it ends within milliseconds
// wherever it is; the engine joins it and frees its script afterwards).
void removeScriptRunner(Engine& e);
