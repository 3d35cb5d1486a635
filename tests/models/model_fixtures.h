// Test-side helpers for the model readers: a 3DS chunk writer, a flat copy of
// an object's mesh for comparisons, and a fixture with an Engine whose data
// folder is an empty temporary folder.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/engine.h"
#include "models/object.h"
#include "tests/support/temp_folder.h"

using Bytes = std::vector<uint8_t>;

// ---- 3DS chunk writer ----

inline Bytes u16(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
// Lowest byte first, whatever the host's byte order: u32(10) gives 0A 00 00 00.
inline Bytes u32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
// The float's bit pattern is copied into an integer and written by u32, so 1.0f (0x3F800000)
// becomes 00 00 80 3F.
inline Bytes f32s(std::initializer_list<float> values) {
    Bytes out;
    for (float f : values) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        Bytes b = u32(bits);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}
// A name with its terminator.
inline Bytes str(const std::string& s) {
    Bytes out(s.begin(), s.end());
    out.push_back(0);
    return out;
}
inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// A chunk whose length field is `length` whatever its body holds.
inline Bytes chunkWithLength(uint16_t id, uint32_t length, std::initializer_list<Bytes> body) {
    // Nothing checks the length against the body, which lets a test build chunks that claim too
    // much or too little.
    return cat({u16(id), u32(length), cat(body)});
}
// The length counts the six header bytes too, two for the id and four for the length itself. A
// body of one u16 therefore gives 8.
inline Bytes chunk(uint16_t id, std::initializer_list<Bytes> body) {
    Bytes b = cat(body);
    return cat({u16(id), u32(uint32_t(b.size() + 6)), b});
}

// Corners are zero-based indices into the points of the same mesh.
struct Tri {
    uint16_t a, b, c;
};

inline Bytes points(const std::vector<float>& xyz) {
    // The count comes before the coordinates and is 16 bits wide: 12 floats give 4 points, and
    // more than 65535 points would wrap.
    Bytes out = u16(uint16_t(xyz.size() / 3));
    for (float f : xyz) {
        Bytes b = f32s({f});
        out.insert(out.end(), b.begin(), b.end());
    }
    return chunk(0x4110, {out});
}
inline Bytes mapCoords(const std::vector<float>& uv) {
    // Two floats make one pair, so the four corners of a quad need 8 values.
    Bytes out = u16(uint16_t(uv.size() / 2));
    for (float f : uv) {
        Bytes b = f32s({f});
        out.insert(out.end(), b.begin(), b.end());
    }
    return chunk(0x4140, {out});
}
// The face array; `inside` (face groups, smoothing) follows the face data in the chunk.
inline Bytes faces(const std::vector<Tri>& tris, std::initializer_list<Bytes> inside = {}) {
    Bytes out = u16(uint16_t(tris.size()));
    // Each face takes four 16-bit values, 8 bytes in all: three corners and one further value that
    // is the same for every face.
    for (const Tri& t : tris) out = cat({out, u16(t.a), u16(t.b), u16(t.c), u16(7)});
    // The nested chunks count towards this chunk's length. Two faces with nothing inside give 6 +
    // 2 + 16 = 24.
    return chunk(0x4120, {out, cat(inside)});
}
// The indices refer to faces in the enclosing face array, and the name has to match one given to
// material() for the group to find it.
inline Bytes group(const std::string& material, const std::vector<uint16_t>& faceIndices) {
    Bytes out = cat({str(material), u16(uint16_t(faceIndices.size()))});
    for (uint16_t f : faceIndices) out = cat({out, u16(f)});
    return chunk(0x4130, {out});
}
inline Bytes mesh(std::initializer_list<Bytes> parts) { return chunk(0x4100, parts); }
// The terminated name stands directly before the nested chunks, so they start at a position that
// depends on its length.
inline Bytes namedObject(const std::string& name, std::initializer_list<Bytes> parts) {
    return chunk(0x4000, {str(name), cat(parts)});
}
// The caller's id says which colour is meant; the three bytes sit in a nested chunk, making
// lengths of 9 inside and 15 outside.
inline Bytes colour24(uint16_t id, uint8_t r, uint8_t g, uint8_t b) {
    return chunk(id, {chunk(0x0011, {Bytes{r, g, b}})});
}
inline Bytes transparency(uint16_t percent) { return chunk(0xA050, {chunk(0x0030, {u16(percent)})}); }
inline Bytes textureMap(const std::string& name) { return chunk(0xA200, {chunk(0xA300, {str(name)})}); }
inline Bytes material(const std::string& name, std::initializer_list<Bytes> parts = {}) {
    // The name has a chunk of its own, unlike in namedObject, where it is raw text ahead of the
    // parts.
    return chunk(0xAFFF, {chunk(0xA000, {str(name)}), cat(parts)});
}
inline Bytes editor(std::initializer_list<Bytes> parts) { return chunk(0x3D3D, parts); }
// A whole file: a version chunk, then `parts`.
inline Bytes file3ds(std::initializer_list<Bytes> parts) {
    // The outer chunk is built last, since its length covers everything in the file.
    return chunk(0x4D4D, {chunk(0x0002, {u32(3)}), cat(parts)});
}

// A unit quad in z = 0: points 0..3, two counter-clockwise triangles.
inline Bytes quadPoints() { return points({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}); }
inline std::vector<Tri> quadTris() { return {{0, 1, 2}, {0, 2, 3}}; }

// ---- Flat copy of a mesh ----

struct MaterialDump {
    // Three indices per triangle, in file order; the colours have four components each.
    std::vector<uint16_t> indices;
    std::vector<float> diffuse, ambient, specular;
    // Floats are compared exactly, without tolerance, so two dumps match only if both meshes hold
    // equal values in the same order.
    bool operator==(const MaterialDump&) const = default;
};
struct SurfaceDump {
    std::string name;
    std::vector<float> vertices, texCoords;
    std::vector<MaterialDump> materials;
    bool operator==(const SurfaceDump&) const = default;
};
using MeshDump = std::vector<SurfaceDump>;

// Everything is copied out of the object, so a dump stays valid after releaseMesh and can be
// compared with a later load.
inline MeshDump dumpMesh(const cObject& o) {
    MeshDump out;
    for (int s = 0; s < o.surfaceCount; ++s) {
        const Surface& surface = o.surfaces[s];
        SurfaceDump d;
        d.name = surface.name;
        // Sizes follow the object's counts: 3 floats per vertex, 2 per texture pair. The two
        // counts are separate and may differ.
        d.vertices.assign(surface.vertices, surface.vertices + 3 * surface.vertexCount);
        d.texCoords.assign(surface.texCoords, surface.texCoords + 2 * surface.texCoordCount);
        for (int m = 0; m < surface.materialCount; ++m) {
            const Material& mat = surface.materials[m];
            // Each inner pair is a begin and end pointer, and the order has to follow the fields
            // of MaterialDump. Swapping two colours would still compile.
            d.materials.push_back({{mat.indices, mat.indices + 3 * mat.faceCount},
                                   {mat.diffuse, mat.diffuse + 4},
                                   {mat.ambient, mat.ambient + 4},
                                   {mat.specular, mat.specular + 4}});
        }
        out.push_back(d);
    }
    return out;
}

// GoogleTest finds this operator for its failure messages, which then show a short summary in
// place of raw bytes.
inline std::ostream& operator<<(std::ostream& os, const SurfaceDump& s) {
    os << "surface '" << s.name << "' " << s.vertices.size() / 3 << " vertices, " << s.texCoords.size() / 2
       << " texture pairs, materials:";
    for (const MaterialDump& m : s.materials) os << " [" << m.indices.size() / 3 << " triangles]";
    return os;
}

// ---- Fixture ----

class ModelReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion leaves SetUp at once, and GoogleTest then skips the test body, so no
        // test runs without its folder.
        ASSERT_TRUE(temp.made());
        folder = temp.path() + "/";
        engine_ = std::make_unique<Engine>();
        // The path is cut to the size of the engine's array and is terminated either way.
        std::snprintf(engine_->dataFolder, sizeof engine_->dataFolder, "%s", folder.c_str());
    }
    // The mesh is released here for every test, so a test that reads into object need not do it;
    // one that reads twice has to release in between.
    void TearDown() override { releaseMesh(object); }
    // Usable only once SetUp has created the engine.
    Engine& e() { return *engine_; }
    TempFolder temp{"tessark-models"};
    std::string folder;
    cObject object;

private:
    // Declared last and so destroyed first, while the temporary folder still exists.
    std::unique_ptr<Engine> engine_;
};
