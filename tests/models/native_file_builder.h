// Builds native model files byte by byte, independently of the engine's
// writer: either byte order, version 1 (no normals) or 2, and counts that
// may disagree with the data that follows. Used by the tests and by the
// fuzz seed maker.
#pragma once
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace nativefile {

struct Material {
    std::string texture;
    std::vector<uint16_t> indices;   // 3 per triangle
    std::vector<float> faceNormals;  // 3 per triangle
    std::vector<int32_t> lightMap;   // 12 per triangle; empty: no light map
    float ambient[4] = {0.125f, 0.25f, 0.5f, 1.0f};
    float diffuse[4] = {0.75f, 0.5f, 0.25f, 1.0f};
    float specular[4] = {1.0f, 0.875f, 0.0625f, 0.5f};
    std::optional<int32_t> faceCount;  // written instead of the real count
};

struct Surface {
    std::string name;
    std::vector<float> vertices;   // 3 per vertex
    std::vector<float> normals;    // 3 per vertex, written from version 2 on
    std::vector<float> texCoords;  // 2 per coordinate
    std::vector<Material> materials;
    std::optional<int32_t> vertexCount, texCoordCount, materialCount;
};

constexpr char littleEndianBanner[] = "IX86 TessarkEngine <****brund****>";
constexpr char bigEndianBanner[] = "MPPC TessarkEngine <****brund****>";

struct Model {
    std::vector<Surface> surfaces;
    std::optional<int32_t> surfaceCount;
    uint8_t version = 2;
    uint8_t reserved = 0;
    bool bigEndian = false;
    std::optional<std::string> banner;  // default: the banner of the byte order
};

class Bytes {
public:
    explicit Bytes(bool bigEndian) : big_(bigEndian) {}
    void u8(uint8_t v) { out_.push_back(v); }
    void raw(const std::string& s) { out_.insert(out_.end(), s.begin(), s.end()); }
    void u16(uint16_t v) { put(v, 2); }
    void i32(int32_t v) { put(static_cast<uint32_t>(v), 4); }
    void f32(float v) {
        uint32_t w;
        std::memcpy(&w, &v, sizeof w);
        put(w, 4);
    }
    std::vector<uint8_t> take() { return std::move(out_); }

private:
    void put(uint32_t v, int n) {
        for (int i = 0; i < n; ++i) {
            int shift = big_ ? 8 * (n - 1 - i) : 8 * i;
            out_.push_back(static_cast<uint8_t>(v >> shift));
        }
    }
    bool big_;
    std::vector<uint8_t> out_;
};

inline std::vector<uint8_t> build(const Model& model) {
    Bytes b(model.bigEndian);
    std::string banner =
        model.banner ? *model.banner : (model.bigEndian ? bigEndianBanner : littleEndianBanner);
    b.u8(static_cast<uint8_t>(banner.size()));
    b.raw(banner);
    b.u8(model.version);
    b.u8(model.reserved);
    b.i32(model.surfaceCount.value_or(static_cast<int32_t>(model.surfaces.size())));
    int32_t index = 0;
    for (const Surface& s : model.surfaces) {
        b.i32(index++);
        b.u8(static_cast<uint8_t>(s.name.size()));
        b.raw(s.name);
        b.i32(s.vertexCount.value_or(static_cast<int32_t>(s.vertices.size() / 3)));
        for (float v : s.vertices) b.f32(v);
        if (model.version >= 2)
            for (float v : s.normals) b.f32(v);
        b.i32(s.texCoordCount.value_or(static_cast<int32_t>(s.texCoords.size() / 2)));
        for (float v : s.texCoords) b.f32(v);
        b.i32(s.materialCount.value_or(static_cast<int32_t>(s.materials.size())));
        for (const Material& m : s.materials) {
            b.u8(static_cast<uint8_t>(m.texture.size()));
            b.raw(m.texture);
            b.i32(m.faceCount.value_or(static_cast<int32_t>(m.indices.size() / 3)));
            for (uint16_t i : m.indices) b.u16(i);
            if (model.version >= 2)
                for (float v : m.faceNormals) b.f32(v);
            b.i32(m.lightMap.empty() ? 0 : 1);
            for (int32_t v : m.lightMap) b.i32(v);
            for (float v : m.ambient) b.f32(v);
            for (float v : m.diffuse) b.f32(v);
            for (float v : m.specular) b.f32(v);
        }
    }
    return b.take();
}

// Two surfaces whose stored normals are exactly what the engine computes
// from the triangles (coordinates differ by powers of two), with values
// whose bytes read differently in the other byte order.
//   surface 0 "floor": a quad in the plane z = -0.75 facing +z; material 0
//     "brick" with two triangles and light-map coordinates, material 1
//     without texture, one triangle;
//   surface 1 "wall": a triangle in the plane x = 3 facing +x; material 0
//     "stone" with light-map coordinates.
inline Model fixture() {
    Model model;
    Surface floor;
    floor.name = "floor";
    floor.vertices = {-1, 0.5f, -0.75f, 1, 0.5f, -0.75f, 1, 2.5f, -0.75f, -1, 2.5f, -0.75f};
    floor.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    floor.texCoords = {0.25f, 0.125f, 0.75f, 0.125f, 0.75f, 1.5f, 0.25f, 1.5f};
    Material brick;
    brick.texture = "brick";
    brick.indices = {0, 1, 2, 0, 2, 3};
    brick.faceNormals = {0, 0, 1, 0, 0, 1};
    brick.lightMap = {0,   129, 0, 256, 129, 129, 0, 256, 0,   0,   0, 256,
                      129, 1,   0, 256, 1,   1,   0, 256, 129, 129, 0, 256};
    Material plain;
    plain.indices = {2, 3, 0};  // computes to (+0, +0, 1), as stored
    plain.faceNormals = {0, 0, 1};
    plain.diffuse[3] = 0.5f;
    plain.ambient[0] = -2.0f;
    floor.materials = {brick, plain};

    Surface wall;
    wall.name = "wall";
    wall.vertices = {3, 0, 0, 3, 2, 0, 3, 0, 2};
    wall.normals = {1, 0, 0, 1, 0, 0, 1, 0, 0};
    wall.texCoords = {0, 0, 1, 0, 0, 1};
    Material stone;
    stone.texture = "stone";
    stone.indices = {0, 1, 2};
    stone.faceNormals = {1, 0, 0};
    stone.lightMap = {-1, 257, 0, 256, 65536, -65536, 1, 256, 7, 8, 9, 10};
    stone.specular[1] = 3.5f;
    wall.materials = {stone};

    model.surfaces = {floor, wall};
    return model;
}

}  // namespace nativefile
