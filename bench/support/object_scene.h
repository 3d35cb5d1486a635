// The 100-object scene of the object benchmarks: 100 objects of 10,000
// triangles (a wavy grid, one textured material) in a 10 x 10 wall in front
// of the camera, for the engine and for the bare floor programs alike.
#pragma once
#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/engine.h"
#include "models/mesh.h"
#include "models/object.h"

namespace object_scene {

constexpr int gridX = 50, gridY = 100;  // quads: 2 * 50 * 100 = 10,000 triangles
constexpr int objectTotal = 100;

struct Mesh {
    std::vector<float> vertices, texCoords, normals;
    std::vector<uint16_t> indices;
};

// A wavy grid one unit across.
inline Mesh makeGrid() {
    Mesh m;
    for (int y = 0; y <= gridY; ++y)
        for (int x = 0; x <= gridX; ++x) {
            float u = static_cast<float>(x) / gridX, v = static_cast<float>(y) / gridY;
            m.vertices.insert(m.vertices.end(), {u - 0.5f, v - 0.5f, 0.05f * ((x + y) % 3)});
            m.texCoords.insert(m.texCoords.end(), {u, v});
            m.normals.insert(m.normals.end(), {0, 0, 1});
        }
    for (int y = 0; y < gridY; ++y)
        for (int x = 0; x < gridX; ++x) {
            auto i = static_cast<uint16_t>(y * (gridX + 1) + x);
            auto up = static_cast<uint16_t>(i + gridX + 1);
            m.indices.insert(m.indices.end(),
                             {i, static_cast<uint16_t>(i + 1), up, static_cast<uint16_t>(i + 1),
                              static_cast<uint16_t>(up + 1), up});
        }
    return m;
}

// Object k's place: a 10 x 10 wall in front of the camera.
inline void placeOf(int k, float p[3]) {
    p[0] = (k % 10 - 4.5f) * 1.1f;
    p[1] = (k / 10 - 4.5f) * 1.1f;
    p[2] = -14.0f;
}

inline std::vector<unsigned char> texturePixels() {
    std::vector<unsigned char> p(256 * 256 * 3);
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<unsigned char>((i * 7) ^ (i >> 9));
    return p;
}

inline void addObject(Engine& e, int slot, const Mesh& mesh, int texture) {
    auto* o = new cObject;
    o->engine = &e;
    o->surfaces = new Surface[1];
    o->surfaceCount = 1;
    Surface& s = o->surfaces[0];
    s.vertexCount = s.texCoordCount = static_cast<int32_t>(mesh.vertices.size() / 3);
    s.vertices = new float[mesh.vertices.size()];
    std::copy(mesh.vertices.begin(), mesh.vertices.end(), s.vertices);
    s.texCoords = new float[mesh.texCoords.size()];
    std::copy(mesh.texCoords.begin(), mesh.texCoords.end(), s.texCoords);
    s.normals = new float[mesh.normals.size()];
    s.materials = new Material[1];
    s.materialCount = 1;
    Material& m = s.materials[0];
    m.faceCount = static_cast<int32_t>(mesh.indices.size() / 3);
    m.indices = new uint16_t[mesh.indices.size()];
    std::copy(mesh.indices.begin(), mesh.indices.end(), m.indices);
    m.faceNormals = new float[mesh.indices.size()];
    for (float* c : {m.diffuse, m.ambient}) c[0] = c[1] = c[2] = c[3] = 1;
    m.baseTexture = static_cast<int16_t>(texture);
    computeNormals(e, *o);
    computeBounds(*o);
    placeOf(slot, o->position);
    updateMatrix(*o);
    o->active = true;
    e.objects[slot] = o;
    e.objectCount = slot + 1;
}

// The bare floor's draw of the scene: the grid's arrays drawn at each
// object's place with glDrawElements (arrays and texture set by the caller).
inline void drawFloorObjects(const Mesh& mesh) {
    for (int k = 0; k < objectTotal; ++k) {
        float p[3];
        placeOf(k, p);
        glLoadIdentity();
        glTranslatef(p[0], p[1], p[2]);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.indices.size()), GL_UNSIGNED_SHORT,
                       mesh.indices.data());
    }
}

}  // namespace object_scene
