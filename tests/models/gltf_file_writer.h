// Test-side writer of small glTF 2.0 files: binary data goes into one
// buffer (views 4-byte aligned), records are JSON texts the test composes,
// and the result is a ".gltf" text (buffer as a data URI or a file name) or
// a ".glb" container.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace gltf {

constexpr int UBYTE = 5121, USHORT = 5123, UINT = 5125, FLOAT = 5126;
constexpr int TRIANGLES = 4, STRIP = 5, FAN = 6, LINES = 1;

inline std::string base64(const std::string& bytes) {
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t v = uint8_t(bytes[i]) << 16 | uint8_t(bytes[i + 1]) << 8 | uint8_t(bytes[i + 2]);
        for (int k = 3; k >= 0; --k) out += table[(v >> (6 * k)) & 63];
    }
    if (i + 1 == bytes.size()) {
        uint32_t v = uint8_t(bytes[i]) << 16;
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        uint32_t v = uint8_t(bytes[i]) << 16 | uint8_t(bytes[i + 1]) << 8;
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

inline std::string join(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& s : items) out += (out.empty() ? "" : ",") + s;
    return out;
}

struct Writer {
    std::string bin;
    std::vector<std::string> views, accessors, meshes, nodes, materials, textures, images;
    std::string sceneNodes = "[0]";
    std::string extra;  // more top-level members, each followed by a comma

    // The bytes as a new view; returns its index.
    int view(const void* bytes, size_t size, size_t stride = 0) {
        while (bin.size() % 4) bin += '\0';
        std::string v = "{\"buffer\":0,\"byteOffset\":" + std::to_string(bin.size()) +
                        ",\"byteLength\":" + std::to_string(size);
        if (stride) v += ",\"byteStride\":" + std::to_string(stride);
        views.push_back(v + "}");
        bin.append(static_cast<const char*>(bytes), size);
        return int(views.size() - 1);
    }
    int accessor(int view, int componentType, size_t count, const char* type, const std::string& more = "") {
        accessors.push_back("{\"bufferView\":" + std::to_string(view) + ",\"componentType\":" +
                            std::to_string(componentType) + ",\"count\":" + std::to_string(count) +
                            ",\"type\":\"" + type + "\"" + more + "}");
        return int(accessors.size() - 1);
    }
    // Float attributes: VEC3 for 3 per element, VEC2 for 2.
    int floats(const std::vector<float>& v, int per) {
        return accessor(view(v.data(), v.size() * 4), FLOAT, v.size() / per, per == 3 ? "VEC3" : "VEC2");
    }
    template <typename T>
    int indices(const std::vector<T>& v) {
        int type = sizeof(T) == 1 ? UBYTE : sizeof(T) == 2 ? USHORT : UINT;
        return accessor(view(v.data(), v.size() * sizeof(T)), type, v.size(), "SCALAR");
    }
    int mesh(const std::vector<std::string>& primitives, const std::string& name = "m") {
        meshes.push_back("{\"name\":\"" + name + "\",\"primitives\":[" + join(primitives) + "]}");
        return int(meshes.size() - 1);
    }
    int node(const std::string& json) {
        nodes.push_back(json);
        return int(nodes.size() - 1);
    }
    int material(const std::string& json) {
        materials.push_back(json);
        return int(materials.size() - 1);
    }
    // A texture showing a new image given as JSON ("uri" or "bufferView").
    int texture(const std::string& imageJson) {
        images.push_back(imageJson);
        textures.push_back("{\"source\":" + std::to_string(images.size() - 1) + "}");
        return int(textures.size() - 1);
    }

    // The JSON document; the buffer is `bufferUri` when given, a data URI
    // otherwise, and none (the GLB chunk) for a GLB.
    std::string json(const std::string& bufferUri = "", bool glb = false) const {
        std::string buffer = "{\"byteLength\":" + std::to_string(bin.size());
        if (!glb)
            buffer +=
                ",\"uri\":\"" +
                (bufferUri.empty() ? "data:application/octet-stream;base64," + base64(bin) : bufferUri) +
                "\"";
        buffer += "}";
        std::string out = "{\"asset\":{\"version\":\"2.0\"}," + extra +
                          "\"scene\":0,\"scenes\":[{\"nodes\":" + sceneNodes + "}],\"nodes\":[" +
                          join(nodes) + "],\"meshes\":[" + join(meshes) + "]";
        if (!materials.empty()) out += ",\"materials\":[" + join(materials) + "]";
        if (!textures.empty()) out += ",\"textures\":[" + join(textures) + "]";
        if (!images.empty()) out += ",\"images\":[" + join(images) + "]";
        if (!bin.empty()) out += ",\"buffers\":[" + buffer + "]";
        if (!views.empty()) out += ",\"bufferViews\":[" + join(views) + "]";
        if (!accessors.empty()) out += ",\"accessors\":[" + join(accessors) + "]";
        return out + "}";
    }
    std::string glb() const {
        std::string text = json("", true), data = bin;
        while (text.size() % 4) text += ' ';
        while (data.size() % 4) data += '\0';
        auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
        std::string out =
            "glTF" + u32(2) + u32(uint32_t(12 + 8 + text.size() + (data.empty() ? 0 : 8 + data.size())));
        out += u32(uint32_t(text.size())) + "JSON" + text;
        if (!data.empty()) out += u32(uint32_t(data.size())) + std::string("BIN\0", 4) + data;
        return out;
    }
};

// One primitive; -1 leaves a member out.
inline std::string primitive(int position, int indices = -1, int material = -1, int mode = TRIANGLES,
                             int normal = -1, int texCoord = -1) {
    std::string out = "{\"attributes\":{\"POSITION\":" + std::to_string(position);
    if (normal >= 0) out += ",\"NORMAL\":" + std::to_string(normal);
    if (texCoord >= 0) out += ",\"TEXCOORD_0\":" + std::to_string(texCoord);
    out += "}";
    if (indices >= 0) out += ",\"indices\":" + std::to_string(indices);
    if (material >= 0) out += ",\"material\":" + std::to_string(material);
    if (mode != TRIANGLES) out += ",\"mode\":" + std::to_string(mode);
    return out + "}";
}

// A material of one base colour; `more` adds members (alphaMode, doubleSided ...).
inline std::string colour(float r, float g, float b, float a = 1, const std::string& more = "") {
    return "{\"pbrMetallicRoughness\":{\"baseColorFactor\":[" + std::to_string(r) + "," + std::to_string(g) +
           "," + std::to_string(b) + "," + std::to_string(a) + "]" + "}" + more + "}";
}

// The square from (x0, y0) to (x1, y1) at z = 0, corners counter-clockwise
// seen from +z, with texture coordinates (0, 0) to (1, 1).
inline std::vector<float> squareCorners(float x0, float y0, float x1, float y1) {
    return {x0, y0, 0, x1, y0, 0, x1, y1, 0, x0, y1, 0};
}
inline std::vector<float> squareUv() { return {0, 0, 1, 0, 1, 1, 0, 1}; }

}  // namespace gltf
