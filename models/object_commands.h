// The commands of the "object" statement: switches, colours, textures,
// culling, blending, placement, scaling, vertex edits and programs.
#pragma once
#include <cstdint>

struct KeywordList;
struct Engine;
struct Command;
struct cObject;
struct NormalScratch;

// Runs an object command on the object in slot trunc(index), which the
// dispatcher has found occupied; the arguments a..d arrive in args. Returns
// 0 when handled (out := 0), 1 when the name holds no object keyword.
int runObjectCommand(Engine& e, cObject& object, const Command& c, int32_t& out);
// The keywords runObjectCommand matches, in test order (for checking scripts).
KeywordList objectCommandKeywords();

// The texture slot as environment (1), light (2), bump (3), normal (4) or
// base (any other kind) texture of every material of every textured surface.
// Ignored unless the slot is 0..254 and in use.
void setTextureKind(Engine& e, cObject& object, int32_t slot, int32_t kind);
// Stores each component that is not exactly -1 into the material's diffuse
// colour; an alpha below 1 makes it translucent. Out-of-range indices are
// ignored.
void setMaterialColor(cObject& object, int32_t surface, int32_t material, float r, float g, float b, float a);
// Culling 0: counter-clockwise front faces, 1: clockwise; the same mode
// again, or any other, switches culling and the frustum test off.
void setCullMode(const Engine& e, cObject& object, int32_t mode);
// Multiplies every vertex and recomputes bounds, matrix and normals; with a
// scratch, the normals are recomputed through it (see recomputeNormals).
void scaleMesh(const Engine& e, cObject& object, float sx, float sy, float sz,
               NormalScratch* scratch = nullptr);

// Placement in script space, as "position" and "rotation" set it: the
// position and the rotation (degrees), each unless null, are stored with z
// negated; then the matrix is recomputed once and the object marked updated.
void placeObject(cObject& object, const float* position, const float* rotation);
// ("diffuse") The red, green and blue of every material's diffuse colour.
void setObjectDiffuse(cObject& object, float r, float g, float b);
// ("blend") Every material's alpha; below 1 it makes the materials
// translucent and sets the object's alpha switch.
void setObjectOpacity(cObject& object, float a);
