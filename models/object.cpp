// cObject transform and mesh release.
#include "models/object.h"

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
