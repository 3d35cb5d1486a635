// Meshes built in the tests: surfaces from positions and per-material
// triangle lists, a unit quad, and a vector check.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>

#include "models/object.h"

// A surface from vertex positions and per-material triangle index lists.
inline void addSurface(cObject& o, std::initializer_list<float> positions,
                       std::initializer_list<std::initializer_list<uint16_t>> materials) {
    auto* surfaces = new Surface[o.surfaceCount + 1];
    for (int i = 0; i < o.surfaceCount; ++i) surfaces[i] = o.surfaces[i];
    delete[] o.surfaces;
    o.surfaces = surfaces;
    Surface& s = o.surfaces[o.surfaceCount++];
    s.vertexCount = static_cast<int32_t>(positions.size() / 3);
    s.vertices = new float[positions.size()];
    std::copy(positions.begin(), positions.end(), s.vertices);
    s.normals = new float[positions.size()]();
    s.texCoordCount = s.vertexCount;
    s.texCoords = new float[2 * s.vertexCount]();
    s.materialCount = static_cast<int32_t>(materials.size());
    s.materials = new Material[materials.size()];
    int m = 0;
    for (const auto& indices : materials) {
        Material& mat = s.materials[m++];
        mat.faceCount = static_cast<int32_t>(indices.size() / 3);
        mat.indices = new uint16_t[indices.size()];
        std::copy(indices.begin(), indices.end(), mat.indices);
        mat.faceNormals = new float[indices.size()]();
        mat.diffuse[0] = mat.diffuse[1] = mat.diffuse[2] = 0.5f;
    }
}

struct ObjectDeleter {
    void operator()(cObject* o) const {
        releaseMesh(*o);
        delete o;
    }
};
using ObjectPtr = std::unique_ptr<cObject, ObjectDeleter>;

// Unit quad in the z = 0 plane, counter-clockwise seen from +z.
inline ObjectPtr quad() {
    ObjectPtr o(new cObject);
    addSurface(*o, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {{0, 1, 2, 0, 2, 3}});
    return o;
}

inline void expectVec(const float* v, float x, float y, float z, const char* what) {
    EXPECT_NEAR(v[0], x, 1e-5) << what;
    EXPECT_NEAR(v[1], y, 1e-5) << what;
    EXPECT_NEAR(v[2], z, 1e-5) << what;
}
