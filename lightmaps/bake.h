// One bake ("calc"): for points on every triangle of every lit, active
// object the scene is rendered from that point along the triangle's normal
// into a small view, read back and averaged into one sample; each
// material's samples are painted into its light map, and the maps become
// the materials' textures at the end.
//
// Every buffer the bake needs is allocated before any material is touched,
// so a bake that runs out of memory changes nothing. Samples and painting
// are read back from the window's back buffer, so both the light-map size
// and the sample-view size are lowered to the smaller side of the drawable
// for the bake. The script's camera, projection and viewport are put back
// when the bake ends.
#pragma once
#include <cstdint>

struct Engine;
struct cRadio;
struct cObject;
struct Material;

// False when nothing was baked (no memory, a drawable under 16 pixels).
bool bakeLightMaps(Engine& e, cRadio& r);
// The edges a bake of `r` uses in a drawable of width x height: the
// light-map size and the sample-view size, each within 16..2048 and not
// above the drawable's smaller side.
void bakeSizes(const cRadio& r, int width, int height, int* mapSize, int* viewSize);
// Paints the material's samples (r.samples, in the order they were taken)
// at their points of its light-map coordinates into `pixels`, an image of
// size x size RGB, drawn into a texture draw (core/framebuffer.h); nothing
// when the draw cannot begin.
void paintLightMap(Engine& e, const cRadio& r, const cObject& o, const Material& m, uint8_t* pixels,
                   int32_t size);
