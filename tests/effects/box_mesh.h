// Objects made of axis-aligned boxes, built in memory for the shadow tests:
// each box has its own 8 corners and 12 triangles wound counter-clockwise
// seen from outside, all in one material group.
#pragma once
#include <cstdint>
#include <vector>

#include "models/mesh.h"
#include "models/object.h"

struct Box {
    float centre[3];
    float half[3];
};

// A new object (owned by the caller, or by the engine once put in a slot)
// holding `boxes`, its normals and bounds computed.
inline cObject* boxObject(Engine& e, const std::vector<Box>& boxes) {
    static const uint16_t faces[36] = {4, 5, 6, 4, 6, 7, 1, 0, 3, 1, 3, 2, 5, 1, 2, 5, 2, 6,
                                       0, 4, 7, 0, 7, 3, 7, 6, 2, 7, 2, 3, 0, 1, 5, 0, 5, 4};
    static const float corner[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                       {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    auto* o = new cObject;
    o->engine = &e;
    o->surfaces = new Surface[1];
    o->surfaceCount = 1;
    Surface& s = o->surfaces[0];
    const int n = static_cast<int>(boxes.size());
    s.vertexCount = s.texCoordCount = 8 * n;
    s.vertices = new float[3 * 8 * n];
    s.texCoords = new float[2 * 8 * n]();
    s.normals = new float[3 * 8 * n]();
    s.materials = new Material[1];
    s.materialCount = 1;
    Material& m = s.materials[0];
    m.faceCount = 12 * n;
    m.indices = new uint16_t[36 * n];
    m.faceNormals = new float[36 * n]();
    for (float* c : {m.diffuse, m.ambient}) c[0] = c[1] = c[2] = c[3] = 1;
    for (int b = 0; b < n; ++b) {
        for (int k = 0; k < 8; ++k)
            for (int i = 0; i < 3; ++i)
                s.vertices[3 * (8 * b + k) + i] = boxes[b].centre[i] + corner[k][i] * boxes[b].half[i];
        for (int k = 0; k < 36; ++k) m.indices[36 * b + k] = static_cast<uint16_t>(8 * b + faces[k]);
    }
    computeNormals(e, *o);
    computeBounds(*o);
    updateMatrix(*o);
    o->active = true;
    return o;
}
