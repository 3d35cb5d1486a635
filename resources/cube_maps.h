// Six-image texture sets: cube maps for reflections and the sky box faces.
#pragma once
#include <cstdint>

struct Engine;

// Builds a cube map from name + "_right", "_left", "_top", "_bottom",
// "_back", "_front" into a new slot named "CUBEMAP<slot>"; with
// makeSceneCubeMap it also becomes the scene's cube map. 0 when environment
// maps are off, the driver has no cube maps, the table is full or a face is
// missing (no slot stays used).
int loadCubeMap(Engine& e, const char* name, bool makeSceneCubeMap);

// Loads name + "_top", "_bottom", "_left", "_right", "_back", "_front" into
// six consecutive free slots and returns the first. A sky of that name
// already loaded is found again, without reading or taking slots. 0 when
// there is no run of six free slots or the "_top" image is missing (nothing
// stays used); a missing other face keeps its slot reserved without a
// texture, so it draws untextured and no later load lands in the middle of
// the sky.
int loadSkyTextures(Engine& e, const char* name);
// Whether the six slots from `first` still hold the sky `name`.
bool holdsSkyTextures(const Engine& e, int first, const char* name);
// Frees the slots from `first` that still hold a face of the sky `name`.
void deleteSkyTextures(Engine& e, int first, const char* name);

// Swaps row i with row height - 1 - i.
void flipRows(uint8_t* pixels, int width, int height, int bytesPerPixel);
// Reverses the pixels of every row (1, 3 or 4 bytes a pixel; other sizes untouched).
void mirrorRows(uint8_t* pixels, int width, int height, int bytesPerPixel);
