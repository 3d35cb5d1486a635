// cObject: one model instance in the scene, with the mesh it owns (surfaces,
// each with its materials), its placement and its render switches.
#pragma once
#include <GL/gl.h>

#include <cstdint>

struct Engine;

// Texture kinds of an object's "deftex" command and of single-texture drawing.
enum TextureKind : int32_t {
    TEXTURE_KIND_BASE = 0,  // also every number without a kind of its own
    TEXTURE_KIND_ENV = 1,
    TEXTURE_KIND_LIGHT = 2,
    TEXTURE_KIND_BUMP = 3,
    TEXTURE_KIND_NORMAL = 4,
};

// `frontFace` of an object whose culling and frustum test are off.
constexpr GLenum cullingOff = 2;

// `fixed` modes: how an object's placement relates to the camera.
enum FixedMode : int16_t {
    FIXED_IN_SCENE = 0,   // placed in the scene, like every object
    FIXED_TO_CAMERA = 1,  // moves with the camera position (not its turn)
    FIXED_TO_SCREEN = 2,  // ignores the camera: any value above 1
};

// One triangle's neighbours across its edges (edge e runs from corner e to
// corner (e + 1) mod 3; -1: none) and whether it faces the light of the
// shadow volume being built (rewritten for each light at every build).
struct TriangleAdjacency {
    int32_t neighbour[3];
    uint8_t facesLight;
};

struct Material {
    uint16_t* indices = nullptr;   // 3 vertex indices per triangle
    float* faceNormals = nullptr;  // 3 per triangle
    int32_t faceCount = 0;
    float ambient[4] = {0, 0, 0, 1};
    float diffuse[4] = {0, 0, 0, 1};  // alpha is the opacity; 0 is never drawn
    float specular[4] = {0, 0, 0, 1};
    float shininess = 0;
    int16_t baseTexture = 0;
    int16_t bumpTexture = 0;
    int16_t bumpTexture2 = 0;
    int16_t normalTexture = 0;
    int16_t specularTexture = 0;
    int16_t envTexture = 0;
    int16_t lightTexture = 0;
    bool translucent = false;
    // Alpha test of this material alone: fragments whose alpha is below the
    // cutoff are dropped; 0 leaves the object's own test.
    float alphaCutoff = 0;
    int32_t* lightMapData = nullptr;  // (s, t, r, q) per triangle corner
    float* tangents = nullptr;        // 9 per triangle
    float* binormals = nullptr;       // 9 per triangle
    // One entry per triangle, made when a shadow first needs it (models/adjacency.h).
    TriangleAdjacency* adjacency = nullptr;
};

// Every index of a material addresses a vertex of its surface, and a surface
// has at least as many texture coordinates (and normals) as vertices: the
// model readers guarantee it, and drawing relies on it.
struct Surface {
    float* vertices = nullptr;   // 3 per vertex
    float* texCoords = nullptr;  // 2 per vertex
    Material* materials = nullptr;
    float* normals = nullptr;  // 3 per vertex
    int32_t vertexCount = 0;
    int32_t texCoordCount = 0;
    int32_t materialCount = 0;
    float localBox[8][3] = {};
    float worldBox[8][3] = {};
    // No vertices: the box holds nothing and takes no part in the frustum
    // test, picking or collision.
    bool emptyBox = false;
    int16_t visible = 0;
    int32_t blendMode = 0;
    char name[9] = {};
};

struct cObject {
    float matrixScale[3] = {1, 1, 1};
    float position[3] = {0, 0, 0};  // the script's z is stored negated
    float rotation[3] = {0, 0, 0};  // degrees about X, Y, Z
    float modelMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float envColor[4] = {0.75f, 0.75f, 0.75f, 1.0f};
    int32_t surfaceCount = 0;
    Surface* surfaces = nullptr;
    GLenum drawMode = GL_TRIANGLES;
    bool active = false;
    Engine* engine = nullptr;
    bool useMatrixScale = false;
    int32_t vertexProgram = -1;
    int32_t fragmentProgram = -1;
    int32_t glslProgram = -1;
    bool test = true;
    bool mask = true;
    bool transp = false;
    bool unlit = true;
    bool envmode = true;
    bool lmmode = false;
    bool fog = true;
    bool smooth = true;
    int16_t visible = 0;
    bool alpha = false;
    bool normalMapped = false;
    bool csgOwned = false;
    int16_t fixed = 0;
    int32_t cubeMap = 0;
    GLenum frontFace = GL_CCW;
    float localBox[8][3] = {};
    float worldBox[8][3] = {};
    bool emptyBox = false;  // no surface has a vertex
    bool update = true;
    float bumpLevel = 0.008f;
    char modelName[256] = {};
    // Told apart from earlier objects of the same slot: elements that bind
    // to an object by slot number keep it to notice a slot that was reused.
    // 0 for an object not made by createObject.
    uint32_t serial = 0;
    // Light-map baking: vertical field of view in degrees of the sample views
    // taken on this object, and the subdivision depth of its triangles.
    int32_t lmAngle = 120;
    int32_t polyDiv = 1;
};

struct ModelFile;

// Creates an object in the lowest empty slot and loads the model `name`
// into it; the slot is returned even when no model file could be read (the
// object then has no surfaces). -1 when all slots are used.
int createObject(Engine& e, const char* name);
// The same, starting from `file`, the model file of `name` that the caller
// found first (see model_files.h).
int createObject(Engine& e, const char* name, const ModelFile& file);
// An object without a model in the lowest empty slot: its slot, or -1 when
// all slots are used or memory runs out.
int createEmptyObject(Engine& e);
// Reads the model `name` (".gfx", ".3ds", then ".obj") into the object.
// 1 when a model was read, 0 otherwise.
int loadModel(Engine& e, cObject& object, const char* name);
// The same, starting from `file`, the first model file of `name`; when it is
// refused the later kinds' files are tried.
int loadModel(Engine& e, cObject& object, const char* name, const ModelFile& file);
// Clears `active`, releases the object and empties its slot; the count
// becomes one more than the highest slot in use. Empty or out-of-range slots
// are ignored.
void deleteObject(Engine& e, int32_t slot);

// modelMatrix := T(position) * Rx * Ry * Rz; every worldBox corner (the
// object's and each surface's) := modelMatrix * localBox corner.
void updateMatrix(cObject& object);

// Frees every array the object owns and leaves it without surfaces.
void releaseMesh(cObject& object);
// Lets go of the object's programs (each deleted when no other object holds
// it) and releases its mesh.
void releaseObject(Engine& e, cObject& object);

// Pushes the modelview matrix and applies the object's transform (a fixed
// object of 1 moves with the camera, above 1 ignores it). The caller pops.
void pushTransform(const Engine& e, const cObject& object);
