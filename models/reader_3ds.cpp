// The 3DS model reader; see reader_3ds.h.
//
// Two stages. The parser walks the chunks and records, for each triangle
// mesh, where its points, faces and mapping coordinates lie in the file, its
// face groups, and the material list; no mesh data is copied yet. The builder
// checks every index, allocates all surfaces and decodes the data straight
// into them, and only then hands them to the object, so a rejected file
// leaves the object untouched.
//
// A chunk is a 16-bit id, a 32-bit length that counts its 6-byte header, and
// the body; numbers are little-endian. The walk keeps positions explicit: the
// next chunk starts at this chunk's start plus its length. The one exception
// is the face array, whose sub-chunks (face groups, smoothing groups) follow
// the face data inside it and are walked as if they were its siblings.
#include "models/reader_3ds.h"

#include <bit>
#include <climits>
#include <cstring>
#include <new>

#include "models/mesh.h"
#include "models/object.h"
#include "models/reader_common.h"
#include "resources/texture_bank.h"

namespace {

enum ChunkId : uint16_t {
    idMain = 0x4D4D,
    idEditor = 0x3D3D,
    idObject = 0x4000,
    idTriMesh = 0x4100,
    idPoints = 0x4110,
    idFaces = 0x4120,
    idFaceGroup = 0x4130,
    idMapCoords = 0x4140,
    idMaterial = 0xAFFF,
    idMaterialName = 0xA000,
    idDiffuse = 0xA020,
    idSpecular = 0xA030,
    idTransparency = 0xA050,
    idTextureMap = 0xA200,
    idMapName = 0xA300,
    idColour24 = 0x0011,
    idLinearColour24 = 0x0012,
    idPercent = 0x0030,
};

constexpr size_t headerSize = 6;
constexpr size_t pointBytes = 3 * sizeof(float);
constexpr size_t faceBytes = 4 * sizeof(uint16_t);  // a, b, c and an unused flag word
constexpr size_t mapCoordBytes = 2 * sizeof(float);
constexpr size_t objectNameCapacity = 16;    // 15 characters and the terminator
constexpr size_t materialNameCapacity = 80;  // 79 characters and the terminator
constexpr size_t surfaceNameLength = 7;      // characters of the mesh name a surface keeps

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Copies `count` little-endian floats.
void getFloats(const uint8_t* p, size_t count, float* out) {
    if constexpr (std::endian::native == std::endian::little) {
        if (count) std::memcpy(out, p, count * sizeof(float));
    } else {
        for (size_t i = 0; i < count; ++i) {
            uint32_t bits = get32(p + 4 * i);
            std::memcpy(out + i, &bits, sizeof bits);
        }
    }
}

// Copies the zero-terminated name at [from, end) into out, cut to
// capacity - 1 characters. Returns whether a terminator was found; *after
// (when given) is the position after it, or `end` without one.
bool readName(const uint8_t* data, size_t from, size_t end, char* out, size_t capacity,
              size_t* after) {
    const void* zero = std::memchr(data + from, 0, end - from);
    size_t length =
        zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - data) - from : end - from;
    size_t kept = length < capacity - 1 ? length : capacity - 1;
    std::memcpy(out, data + from, kept);
    out[kept] = '\0';
    if (after) *after = zero ? from + length + 1 : end;
    return zero != nullptr;
}

struct Group {
    int32_t material;  // index into the material list, -1 when the name was not found
    uint16_t faceCount;
    size_t indices;  // file offset of faceCount uint16 face indices
};

struct Mesh {
    char name[objectNameCapacity];
    uint16_t pointCount;
    uint16_t faceCount;
    uint16_t mapCount;
    size_t points;  // file offsets of the arrays
    size_t faces;
    size_t mapCoords;
    size_t firstGroup;  // its face groups in the scene's group list
    size_t groupCount;
};

// Ambient is not kept: the ambient chunk is not read, so it is always black.
struct MaterialEntry {
    char name[materialNameCapacity];
    char texture[materialNameCapacity];  // empty when the material has no texture map
    float diffuse[3];
    float specular[3];
    float alpha;
};
constexpr MaterialEntry freshMaterial = {{}, {}, {1, 1, 1}, {0, 0, 0}, 1.0f};

struct Chunk {
    uint16_t id;
    size_t body;  // first byte after the header
    size_t end;   // one past its last byte
    size_t next;  // where the walk goes on: `end`, unless a handler moves it
};

// The chunk walk and the scene it builds. Every handler returns false when
// the file is malformed or memory runs out; that ends the parse.
class Parser {
public:
    Parser(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // False when the file is not a 3DS file or is malformed.
    bool parse() {
        if (size_ < headerSize || get16(data_) != idMain) return false;
        uint32_t length = get32(data_ + 2);
        if (length < headerSize || length > size_) return false;
        // The material list always ends in an entry that the next block fills.
        if (!materials.push(freshMaterial)) return false;
        return walk(headerSize, length, [&](Chunk& c) {
            return c.id != idEditor ||
                   walk(c.body, c.end, [&](Chunk& d) { return editorChunk(d); });
        });
    }

    GrowArray<Mesh> meshes;
    GrowArray<Group> groups;
    GrowArray<MaterialEntry> materials;
    bool colourSeen = false;  // some colour chunk gave a colour other than black

private:
    // Calls visit for each chunk in [pos, end). Fewer than a header's bytes
    // at the end are ignored; a length shorter than the header or reaching
    // past `end` makes the file malformed.
    template <typename Visit>
    bool walk(size_t pos, size_t end, Visit&& visit) {
        while (end - pos >= headerSize) {
            uint32_t length = get32(data_ + pos + 2);
            if (length < headerSize || length > end - pos) return false;
            Chunk c{get16(data_ + pos), pos + headerSize, pos + length, pos + length};
            if (!visit(c)) return false;
            pos = c.next;
        }
        return true;
    }

    bool editorChunk(Chunk& c) {
        switch (c.id) {
            case idObject:
                return object(c);
            case idMaterial:
                return material(c);
            default:
                return true;
        }
    }

    // A named object: the name, then sub-chunks, of which only triangle
    // meshes are read (lights and cameras are skipped). Without a terminator
    // the name fills the chunk and there is nothing more to read.
    bool object(const Chunk& c) {
        char name[objectNameCapacity];
        size_t after;
        if (!readName(data_, c.body, c.end, name, sizeof name, &after)) return true;
        return walk(after, c.end, [&](Chunk& d) { return d.id != idTriMesh || triMesh(d, name); });
    }

    bool triMesh(const Chunk& c, const char* name) {
        Mesh mesh{};
        std::memcpy(mesh.name, name, sizeof mesh.name);
        mesh.firstGroup = groups.size();
        if (!meshes.push(mesh)) return false;
        // No mesh is added while this one is walked, so the reference stays valid.
        Mesh& m = meshes.back();
        return walk(c.body, c.end, [&](Chunk& d) { return meshChunk(m, d); });
    }

    bool meshChunk(Mesh& m, Chunk& c) {
        switch (c.id) {
            case idPoints:
                return counted(c, pointBytes, &m.pointCount, &m.points);
            case idFaces:
                if (!counted(c, faceBytes, &m.faceCount, &m.faces)) return false;
                c.next = m.faces + faceBytes * m.faceCount;
                return true;
            case idFaceGroup:
                return faceGroup(m, c);
            case idMapCoords:
                return counted(c, mapCoordBytes, &m.mapCount, &m.mapCoords);
            default:
                return true;
        }
    }

    // A uint16 count, then count records of recordSize bytes, at the start of
    // the body. False when they do not fit the chunk.
    bool counted(const Chunk& c, size_t recordSize, uint16_t* count, size_t* offset) {
        if (c.end - c.body < sizeof(uint16_t)) return false;
        uint16_t n = get16(data_ + c.body);
        if (recordSize * n > c.end - c.body - sizeof(uint16_t)) return false;
        *count = n;
        *offset = c.body + sizeof(uint16_t);
        return true;
    }

    // A material name, a uint16 face count and that many face indices. A
    // name without a terminator leaves no room for the count.
    bool faceGroup(Mesh& m, const Chunk& c) {
        char name[materialNameCapacity];
        size_t pos;
        if (!readName(data_, c.body, c.end, name, sizeof name, &pos)) return false;
        Chunk rest{c.id, pos, c.end, c.end};
        Group g{findMaterial(name), 0, 0};
        if (!counted(rest, sizeof(uint16_t), &g.faceCount, &g.indices) || !groups.push(g))
            return false;
        ++m.groupCount;
        return true;
    }

    // The first material read so far whose name matches exactly, or -1.
    int32_t findMaterial(const char* name) const {
        for (size_t i = 0; i < materials.size(); ++i)
            if (std::strcmp(materials[i].name, name) == 0) return static_cast<int32_t>(i);
        return -1;
    }

    // A material block fills the last entry of the list, then appends a fresh one.
    bool material(const Chunk& c) {
        MaterialEntry& m = materials.back();
        return walk(c.body, c.end, [&](Chunk& d) { return materialChunk(m, d); }) &&
               materials.push(freshMaterial);
    }

    bool materialChunk(MaterialEntry& m, const Chunk& c) {
        switch (c.id) {
            case idMaterialName:
                readName(data_, c.body, c.end, m.name, sizeof m.name, nullptr);
                return true;
            case idDiffuse:
                return colour(c, m.diffuse);
            case idSpecular:
                return colour(c, m.specular);
            case idTransparency:
                return transparency(c, &m.alpha);
            case idTextureMap:
                return walk(c.body, c.end, [&](Chunk& d) {
                    if (d.id == idMapName)
                        readName(data_, d.body, d.end, m.texture, sizeof m.texture, nullptr);
                    return true;
                });
            default:
                return true;
        }
    }

    // 24-bit colour sub-chunks, plain or linear, give bytes / 255; float
    // colours are skipped and leave the colour as it was.
    bool colour(const Chunk& c, float rgb[3]) {
        return walk(c.body, c.end, [&](Chunk& d) {
            if (d.id != idColour24 && d.id != idLinearColour24) return true;
            if (d.end - d.body < 3) return false;
            for (int k = 0; k < 3; ++k) {
                uint8_t byte = data_[d.body + k];
                rgb[k] = byte / 255.0f;
                if (byte != 0) colourSeen = true;
            }
            return true;
        });
    }

    // The integer percentage is the alpha itself (30 gives 0.3); without one
    // the value is 10. Below 1 % the material is opaque.
    bool transparency(const Chunk& c, float* alpha) {
        int value = 10;
        bool ok = walk(c.body, c.end, [&](Chunk& d) {
            if (d.id != idPercent) return true;
            if (d.end - d.body < sizeof(uint16_t)) return false;
            value = get16(data_ + d.body);
            return true;
        });
        float a = static_cast<float>(value) / 100.0f;
        *alpha = a < 0.01f ? 1.0f : a;
        return ok;
    }

    const uint8_t* data_;
    size_t size_;
};

// Groups that become materials: a material was found and they have faces.
bool drawnGroup(const Group& g) { return g.material >= 0 && g.faceCount > 0; }

// True when every face of every mesh names existing points and every face
// group names existing faces.
bool indicesInRange(const uint8_t* data, const Parser& p) {
    for (size_t i = 0; i < p.meshes.size(); ++i) {
        const Mesh& m = p.meshes[i];
        const uint8_t* face = data + m.faces;
        for (size_t f = 0; f < m.faceCount; ++f, face += faceBytes)
            if (get16(face) >= m.pointCount || get16(face + 2) >= m.pointCount ||
                get16(face + 4) >= m.pointCount)
                return false;
        for (size_t g = m.firstGroup; g < m.firstGroup + m.groupCount; ++g) {
            const uint8_t* index = data + p.groups[g].indices;
            for (size_t j = 0; j < p.groups[g].faceCount; ++j)
                if (get16(index + 2 * j) >= m.faceCount) return false;
        }
    }
    return true;
}

// One material from a face group: its triangles and the entry's colours.
bool buildMaterial(const uint8_t* data, const Parser& p, const Mesh& m, const Group& g,
                   Material& mat) {
    size_t faceCount = g.faceCount;
    mat.indices = new (std::nothrow) uint16_t[3 * faceCount];
    mat.faceNormals = new (std::nothrow) float[3 * faceCount];
    if (!mat.indices || !mat.faceNormals) return false;
    mat.faceCount = g.faceCount;
    const uint8_t* index = data + g.indices;
    for (size_t j = 0; j < faceCount; ++j) {
        const uint8_t* face = data + m.faces + faceBytes * get16(index + 2 * j);
        mat.indices[3 * j] = get16(face);
        mat.indices[3 * j + 1] = get16(face + 2);
        mat.indices[3 * j + 2] = get16(face + 4);
    }
    const MaterialEntry& entry = p.materials[static_cast<size_t>(g.material)];
    // A file whose colours are all black gets white materials.
    static const float white[3] = {1, 1, 1};
    const float* diffuse = p.colourSeen ? entry.diffuse : white;
    for (int k = 0; k < 3; ++k) {
        mat.diffuse[k] = diffuse[k];
        mat.ambient[k] = 0.0f;
        mat.specular[k] = entry.specular[k];
    }
    mat.diffuse[3] = mat.ambient[3] = mat.specular[3] = entry.alpha;
    return true;
}

bool buildSurface(const uint8_t* data, const Parser& p, const Mesh& m, Surface& s) {
    if (!allocateSurface(s, m.pointCount, m.mapCount)) return false;
    getFloats(data + m.points, 3 * size_t{m.pointCount}, s.vertices);
    getFloats(data + m.mapCoords, 2 * size_t{m.mapCount}, s.texCoords);
    std::strncpy(s.name, m.name, surfaceNameLength);
    s.name[surfaceNameLength] = '\0';
    int32_t materialCount = 0;
    for (size_t g = m.firstGroup; g < m.firstGroup + m.groupCount; ++g)
        materialCount += drawnGroup(p.groups[g]);
    if (materialCount == 0) return true;
    s.materials = new (std::nothrow) Material[static_cast<size_t>(materialCount)];
    if (!s.materials) return false;
    s.materialCount = materialCount;
    Material* next = s.materials;
    for (size_t g = m.firstGroup; g < m.firstGroup + m.groupCount; ++g)
        if (drawnGroup(p.groups[g]) && !buildMaterial(data, p, m, p.groups[g], *next++))
            return false;
    return true;
}

// Base and companion textures of every textured material. A texture name is
// cut at its first "." (wall.jpg is looked up as wall, wall.jpg, wall.png);
// a name that is empty then means no texture.
void loadTextures(Engine& e, cObject& object, const Parser& p) {
    for (size_t i = 0; i < p.meshes.size(); ++i) {
        const Mesh& m = p.meshes[i];
        int material = 0;
        for (size_t g = m.firstGroup; g < m.firstGroup + m.groupCount; ++g) {
            const Group& group = p.groups[g];
            if (!drawnGroup(group)) continue;
            char name[materialNameCapacity];
            std::memcpy(name, p.materials[static_cast<size_t>(group.material)].texture,
                        sizeof name);
            if (char* dot = std::strchr(name, '.')) *dot = '\0';
            if (name[0]) loadMaterialTextures(e, object, static_cast<int>(i), material, name);
            ++material;
        }
    }
}

}  // namespace

int read3dsMemory(Engine& e, cObject& object, const uint8_t* data, size_t size) {
    Parser p(data, size);
    if (!p.parse() || !indicesInRange(data, p) || p.meshes.size() > INT32_MAX) return 0;
    int32_t count = static_cast<int32_t>(p.meshes.size());
    Surface* surfaces = new (std::nothrow) Surface[p.meshes.size()];
    if (!surfaces) return 0;
    for (int32_t i = 0; i < count; ++i)
        if (!buildSurface(data, p, p.meshes[static_cast<size_t>(i)], surfaces[i])) {
            freeSurfaces(surfaces, count);
            return 0;
        }
    installSurfaces(object, surfaces, count);
    loadTextures(e, object, p);
    computeNormals(e, object);
    return 1;
}

int read3dsModel(Engine& e, cObject& object, const char* path) {
    FileBytes file;
    if (!readFileBytes(path, &file)) return 0;
    int result = read3dsMemory(e, object, file.data, file.size);
    freeFileBytes(file);
    return result;
}
