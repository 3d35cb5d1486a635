// cObject transform and mesh release.
#include "models/object.h"

#include <cstdio>

#include "dispatch/slots.h"
#include "engine/engine.h"
#include "engine/matrix.h"

namespace {
void transformBox(const float m[16], const float local[8][3], float world[8][3]) {
    for (int i = 0; i < 8; ++i) matrixTransformPoint(m, local[i], world[i]);
}
}  // namespace

void updateMatrix(cObject& o) {
    float* m = o.modelMatrix;
    matrixIdentity(m);
    matrixTranslate(m, o.position[0], o.position[1], o.position[2]);
    matrixRotate(m, o.rotation[0], 1, 0, 0);
    matrixRotate(m, o.rotation[1], 0, 1, 0);
    matrixRotate(m, o.rotation[2], 0, 0, 1);
    transformBox(m, o.localBox, o.worldBox);
    for (int s = 0; s < o.surfaceCount; ++s)
        transformBox(m, o.surfaces[s].localBox, o.surfaces[s].worldBox);
}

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

int createObject(Engine& e, const char* name) {
    int slot = lowestEmptySlot(e.objects);
    if (slot < 0) return -1;
    auto* o = new cObject;
    o->engine = &e;
    o->drawMode = static_cast<GLenum>(e.drawMode);
    e.objects[slot] = o;
    countAfterCreate(e.objectCount, slot);
    loadModel(e, *o, name);
    return slot;
}

int loadModel(Engine&, cObject& object, const char* name) {
    std::snprintf(object.modelName, sizeof object.modelName, "%s", name);
    // No model reader is built in yet: every model loads without surfaces.
    return 0;
}

void deleteObject(Engine& e, int32_t slot) {
    cObject* o = slotElement(e.objects, slot);
    if (!o) return;
    o->active = false;
    releaseMesh(*o);
    delete o;
    e.objects[slot] = nullptr;
    countAfterDelete(e.objects, e.objectCount);
}
