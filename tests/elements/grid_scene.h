// The scene of the water and fluid tests: an engine on a fake clock, objects
// whose surface 0 is a square grid, commands through the engine's command
// entry and animation passes.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/engine.h"
#include "dispatch/registry.h"
#include "engine/command_entry.h"
#include "engine/frame.h"
#include "models/mesh.h"
#include "models/object.h"
#include "script/command.h"
#include "tests/support/handled_command.h"

// A flat n x n grid in x and z: vertex (x, y) = x + n * y lies at
// (x, 0, rowSign * y). `vertexCount` (default n * n) may add vertices past
// the grid. The first material has `faces` triangles (default the grid's
// 2 (n - 1)^2 in strips), their indices all 0 unless `strips`.
struct GridShape {
    int n = 5;
    int vertexCount = -1;
    int faces = -1;
    float rowSign = 1;
    bool strips = true;
};

inline void makeGridMesh(cObject& o, const GridShape& g) {
    const int n = g.n, count = g.vertexCount >= 0 ? g.vertexCount : n * n;
    o.surfaces = new Surface[1];
    o.surfaceCount = 1;
    Surface& s = o.surfaces[0];
    s.vertexCount = s.texCoordCount = count;
    s.vertices = new float[3 * count]();
    s.normals = new float[3 * count]();
    s.texCoords = new float[2 * count]();
    for (int k = 0; k < count; ++k) {
        s.vertices[3 * k] = static_cast<float>(n > 0 ? k % n : 0);
        s.vertices[3 * k + 2] = g.rowSign * static_cast<float>(n > 0 ? k / n : 0);
    }
    const int faces = g.faces >= 0 ? g.faces : 2 * (n - 1) * (n - 1);
    s.materialCount = 1;
    s.materials = new Material[1];
    Material& m = s.materials[0];
    m.faceCount = faces;
    m.indices = new uint16_t[3 * faces > 0 ? 3 * faces : 1]();
    m.faceNormals = new float[3 * faces > 0 ? 3 * faces : 1]();
    m.diffuse[0] = m.diffuse[1] = m.diffuse[2] = 1;
    for (int y = 0, f = 0; g.strips && y < n - 1; ++y)
        for (int x = 0; x < n - 1 && f + 1 < faces; ++x, f += 2) {
            const auto a = static_cast<uint16_t>(x + n * y);
            const uint16_t quad[6] = {a, static_cast<uint16_t>(a + n),     static_cast<uint16_t>(a + n + 1),
                                      a, static_cast<uint16_t>(a + n + 1), static_cast<uint16_t>(a + 1)};
            for (int i = 0; i < 6; ++i) m.indices[3 * f + i] = quad[i];
        }
    computeBounds(o);
    updateMatrix(o);
}

class GridScene : public ::testing::Test {
protected:
    void SetUp() override {
        e = std::make_unique<Engine>();
        e->clock = 1000;
        e->randomState = 12345;
    }
    void TearDown() override { removeAllElements(*e); }

    // Runs a command as the ring drain would; the command must be handled.
    int32_t run(uint8_t category, const char* name, float index, float a = 0, float b = 0, float c = 0,
                float d = 0) {
        return runHandled(*e, category, name, index, {a, b, c, d});
    }
    // An active object made as createObject makes one, with a grid mesh, in `slot`.
    cObject& addGrid(int slot, const GridShape& g = {}) {
        auto* o = new cObject;
        o->engine = e.get();
        o->active = true;
        o->serial = ++e->objectSerials;
        makeGridMesh(*o, g);
        e->objects[slot] = o;
        if (slot >= e->objectCount) e->objectCount = slot + 1;
        return *o;
    }
    Surface& surface(int slot) { return e->objects[slot]->surfaces[0]; }
    float& height(int slot, int k) { return surface(slot).vertices[3 * k + 1]; }
    std::vector<float> heights(int slot) {
        std::vector<float> h;
        for (int k = 0; k < surface(slot).vertexCount; ++k) h.push_back(height(slot, k));
        return h;
    }
    // `count` animation passes, `ms` apart.
    void pass(int count, int ms = 10) {
        for (int i = 0; i < count; ++i) {
            e->clock += ms;
            runAnimationPass(*e);
        }
    }

    std::unique_ptr<Engine> e;
};
