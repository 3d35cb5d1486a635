// cObject transform and mesh release.
#include "models/object.h"

#include <cstdio>
#include <initializer_list>

#include "core/element_life.h"
#include "core/engine.h"
#include "core/gl_entry.h"
#include "core/matrix.h"
#include "core/slots.h"
#include "models/mesh.h"
#include "models/model_files.h"
#include "resources/cube_maps.h"
#include "resources/programs.h"

namespace {
// Turns all eight box corners rather than just a minimum and maximum, because a rotated box is no
// longer aligned with the axes.
void transformBox(const float m[16], const float local[8][3], float world[8][3]) {
    for (int i = 0; i < 8; ++i) matrixTransformPoint(m, local[i], world[i]);
}
}  // namespace

// Rebuilds the matrix from identity, so repeated calls do not accumulate. A corner is rotated
// before it is moved: with position (10, 0, 0) and 180 degrees about Z, (1, 0, 0) becomes (-1, 0,
// 0), then (9, 0, 0). pushTransform issues the same order to GL and must stay in step. Call this
// after any change to position, rotation or the local boxes.
void updateMatrix(cObject& o) {
    float* m = o.modelMatrix;
    matrixIdentity(m);
    matrixTranslate(m, o.position[0], o.position[1], o.position[2]);
    matrixRotate(m, o.rotation[0], 1, 0, 0);
    matrixRotate(m, o.rotation[1], 0, 1, 0);
    matrixRotate(m, o.rotation[2], 0, 0, 1);
    transformBox(m, o.localBox, o.worldBox);
    for (int s = 0; s < o.surfaceCount; ++s) transformBox(m, o.surfaces[s].localBox, o.surfaces[s].worldBox);
}

// Frees from the inside out, since the pointers to the inner arrays live in the material and
// surface arrays. Arrays never made are null, which delete[] accepts. The reset at the end makes a
// second call harmless.
void releaseMesh(cObject& o) {
    for (int s = 0; s < o.surfaceCount; ++s) {
        Surface& surface = o.surfaces[s];
        for (int k = 0; k < surface.materialCount; ++k) {
            Material& mat = surface.materials[k];
            delete[] mat.indices;
            delete[] mat.faceNormals;
            delete[] mat.lightMapData;
            delete[] mat.tangents;
            delete[] mat.binormals;
            delete[] mat.adjacency;
        }
        delete[] surface.materials;
        delete[] surface.vertices;
        delete[] surface.texCoords;
        delete[] surface.normals;
    }
    delete[] o.surfaces;
    o.surfaces = nullptr;
    o.surfaceCount = 0;
}

namespace {

// The model file of `name` that a load reads first; kind -1 when it has none.
ModelFile firstModelFile(const Engine& e, const char* name) {
    ModelFile file;
    findModelFile(e.dataFolder, name, 0, &file);
    return file;
}

}  // namespace

int createObject(Engine& e, const char* name) { return createObject(e, name, firstModelFile(e, name)); }

int createObject(Engine& e, const char* name, const ModelFile& file) {
    const int slot = createEmptyObject(e);
    // With slot -1 the lookup gives no object and -1 is returned. The result of loadModel is
    // dropped, so a caller that must know whether a model was read has to look at the surfaces.
    if (cObject* o = slotsOf(e.objects, e.objectCount).at(slot)) loadModel(e, *o, name, file);
    return slot;
}

int createEmptyObject(Engine& e) {
    return createSlotElement(e.objects, e.objectCount, [&](cObject& o) {
        o.engine = &e;
        o.drawMode = static_cast<GLenum>(e.drawMode);
        // Incremented before use, so that 0 can keep meaning an object not made here.
        o.serial = ++e.objectSerials;
    });
}

int loadModel(Engine& e, cObject& object, const char* name) {
    return loadModel(e, object, name, firstModelFile(e, name));
}

int loadModel(Engine& e, cObject& object, const char* name, const ModelFile& file) {
    // Set before reading, because the native reader builds the light-map names from it. It keeps
    // the new name even when the read fails; names over 255 characters are cut.
    std::snprintf(object.modelName, sizeof object.modelName, "%s", name);
    if (!readModelFile(e, object, name, file)) return 0;
    char cubeName[sizeof object.modelName + 16];
    std::snprintf(cubeName, sizeof cubeName, "%s_CUBEMAP", object.modelName);
    object.cubeMap = loadCubeMap(e, cubeName, false);
    // Must precede updateMatrix, which derives the world boxes from the local boxes computed here.
    computeBounds(object);
    object.position[0] = object.position[1] = 0.0f;
    // Negative zero is what placeObject stores for a script z of 0.
    object.position[2] = -0.0f;
    object.rotation[0] = object.rotation[1] = 0.0f;
    object.rotation[2] = -0.0f;
    updateMatrix(object);
    object.update = true;
    computeTangentSpace(e, object);
    return 1;
}

void pushTransform(const Engine& e, const cObject& o) {
    glPushMatrix();
    // Mode 1 skips this and cancels the camera translation instead; a mode of 5 acts like 2, and a
    // negative one like 0.
    if (o.fixed >= FIXED_TO_SCREEN) glLoadIdentity();
    if (o.fixed == FIXED_TO_CAMERA) glTranslatef(-e.cameraPos[0], -e.cameraPos[1], -e.cameraPos[2]);
    glTranslatef(o.position[0], o.position[1], o.position[2]);
    // A turn of 0 degrees is the identity: skipping it saves the driver a
    // matrix product per axis of every unturned object.
    if (o.rotation[0] != 0.0f) glRotatef(o.rotation[0], 1, 0, 0);
    if (o.rotation[1] != 0.0f) glRotatef(o.rotation[1], 0, 1, 0);
    // Negative zero compares equal to 0, so a freshly loaded object skips this turn too.
    if (o.rotation[2] != 0.0f) glRotatef(o.rotation[2], 0, 0, 1);
}

void releaseObject(Engine& e, cObject& o) {
    detachProgram(e, o.vertexProgram, PROGRAM_ARB_VERTEX);
    detachProgram(e, o.fragmentProgram, PROGRAM_ARB_FRAGMENT);
    detachProgram(e, o.glslProgram, PROGRAM_GLSL);
    releaseMesh(o);
}

void deleteObject(Engine& e, int32_t slot) {
    deleteSlotElement(e.objects, e.objectCount, slot, [&](cObject& o) { releaseObject(e, o); });
}
