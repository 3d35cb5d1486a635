// The 3DS model reader; see reader_3ds.h.
//
// Two stages. The parser walks the chunks and records, for each triangle
// mesh, where its points, faces and mapping coordinates lie in the file, its
// face groups, and the material list; it reads only headers, counts, names
// and colours. The builder then reads each mesh's arrays straight into its
// surface, checking every index on the way, and hands the surfaces to the
// object only when all are built, so a rejected file leaves the object as it
// was. The file is never held whole in memory.
//
// A chunk is a 16-bit id, a 32-bit length that counts its 6-byte header, and
// the body; numbers are little-endian. The walk keeps positions explicit: the
// next chunk starts at this chunk's start plus its length. The one exception
// is the face array, whose sub-chunks (face groups, smoothing groups) follow
// the face data inside it and are walked as if they were its siblings.
#include "models/reader_3ds.h"

#include <sys/types.h>

#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/data_files.h"
#include "models/material_textures.h"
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
constexpr size_t faceWords = 4;  // a, b, c and an unused flag word
constexpr size_t faceBytes = faceWords * sizeof(uint16_t);
constexpr size_t mapCoordBytes = 2 * sizeof(float);
constexpr size_t objectNameCapacity = 16;    // 15 characters and the terminator
constexpr size_t materialNameCapacity = 80;  // 79 characters and the terminator
constexpr size_t surfaceNameLength = 7;      // characters of the mesh name a surface keeps

// File bytes at explicit positions, from memory or from an open file. A read
// that would pass the end, or that fails, returns false.
class Source {
public:
    Source(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    Source(FILE* file, size_t size) : file_(file), size_(size) {}

    size_t size() const { return size_; }

    bool read(size_t at, void* out, size_t n) {
        if (at > size_ || n > size_ - at) return false;
        if (n == 0) return true;
        if (!file_) {
            std::memcpy(out, data_ + at, n);
            return true;
        }
        if (at != filePosition_ && (at > LLONG_MAX || fseeko(file_, static_cast<off_t>(at), SEEK_SET) != 0))
            return false;
        size_t got = std::fread(out, 1, n, file_);
        filePosition_ = at + got;
        return got == n;
    }
    bool read16(size_t at, uint16_t* value) {
        uint8_t b[2];
        if (!read(at, b, sizeof b)) return false;
        *value = static_cast<uint16_t>(b[0] | b[1] << 8);
        return true;
    }
    bool read32(size_t at, uint32_t* value) {
        uint8_t b[4];
        if (!read(at, b, sizeof b)) return false;
        *value = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
        return true;
    }
    // count little-endian 16-bit words.
    bool readWords(size_t at, uint16_t* out, size_t count) {
        if (!read(at, out, count * sizeof(uint16_t))) return false;
        if constexpr (std::endian::native != std::endian::little)
            for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint16_t>(out[i] << 8 | out[i] >> 8);
        return true;
    }
    // count little-endian floats.
    bool readFloats(size_t at, float* out, size_t count) {
        if (!read(at, out, count * sizeof(float))) return false;
        if constexpr (std::endian::native != std::endian::little) {
            for (size_t i = 0; i < count; ++i) {
                uint32_t bits;
                std::memcpy(&bits, out + i, sizeof bits);
                bits = bits >> 24 | (bits >> 8 & 0xFF00) | (bits << 8 & 0xFF0000) | bits << 24;
                std::memcpy(out + i, &bits, sizeof bits);
            }
        }
        return true;
    }

    // Copies the zero-terminated name at [from, end) into out, cut to
    // capacity - 1 characters. *found tells whether a terminator was found;
    // *after (when given) is the position after it, or `end` without one.
    bool readName(size_t from, size_t end, char* out, size_t capacity, bool* found, size_t* after) {
        size_t kept = 0;
        *found = false;
        size_t pos = from;
        while (pos < end && !*found) {
            char window[64];
            size_t n = end - pos < sizeof window ? end - pos : sizeof window;
            if (!read(pos, window, n)) return false;
            const void* zero = std::memchr(window, 0, n);
            size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - window) : n;
            size_t room = capacity - 1 - kept;
            size_t copy = length < room ? length : room;
            std::memcpy(out + kept, window, copy);
            kept += copy;
            *found = zero != nullptr;
            pos += zero ? length + 1 : n;
        }
        out[kept] = '\0';
        if (after) *after = pos;
        return true;
    }

private:
    const uint8_t* data_ = nullptr;
    FILE* file_ = nullptr;
    size_t size_ = 0;
    size_t filePosition_ = SIZE_MAX;  // where the stream stands; unknown at first
};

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

// The reason two checks give: the main chunk's and every other chunk's.
constexpr const char* refusedShortChunk = "chunk length shorter than its header";

// The chunk walk and the scene it builds. Every handler returns false, with
// the reason kept in `refusal`, when the file is malformed, a read fails or
// memory runs out; that ends the parse.
class Parser {
public:
    Parser(Source& source, Refusal& refusal) : in_(source), refusal_(refusal) {}

    // False when the file is not a 3DS file or is malformed.
    bool parse() {
        uint16_t id;
        uint32_t length;
        if (in_.size() < headerSize) return refusal_.fail("truncated header");
        if (!in_.read16(0, &id) || !in_.read32(2, &length)) return refusal_.fail(refusedReadError);
        if (id != idMain) return refusal_.fail("not a 3DS file");
        if (length < headerSize) return refusal_.fail(refusedShortChunk);
        if (length > in_.size()) return refusal_.fail("main chunk length past the end of the file");
        // The material list always ends in an entry that the next block fills.
        if (!materials.push(freshMaterial)) return refusal_.fail(refusedOutOfMemory);
        return walk(headerSize, length, [&](Chunk& c) {
            return c.id != idEditor || walk(c.body, c.end, [&](Chunk& d) { return editorChunk(d); });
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
            uint16_t id;
            uint32_t length;
            if (!in_.read16(pos, &id) || !in_.read32(pos + 2, &length))
                return refusal_.fail(refusedReadError);
            if (length < headerSize) return refusal_.fail(refusedShortChunk);
            if (length > end - pos) return refusal_.fail("chunk length past the end of its parent");
            Chunk c{id, pos + headerSize, pos + length, pos + length};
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
        bool found;
        size_t after;
        if (!in_.readName(c.body, c.end, name, sizeof name, &found, &after))
            return refusal_.fail(refusedReadError);
        return !found || walk(after, c.end, [&](Chunk& d) { return d.id != idTriMesh || triMesh(d, name); });
    }

    bool triMesh(const Chunk& c, const char* name) {
        Mesh mesh{};
        std::memcpy(mesh.name, name, sizeof mesh.name);
        mesh.firstGroup = groups.size();
        if (!meshes.push(mesh)) return refusal_.fail(refusedOutOfMemory);
        // No mesh is added while this one is walked, so the reference stays valid.
        Mesh& m = meshes.back();
        return walk(c.body, c.end, [&](Chunk& d) { return meshChunk(m, d); });
    }

    bool meshChunk(Mesh& m, Chunk& c) {
        switch (c.id) {
            case idPoints:
                return counted(c, pointBytes, &m.pointCount, &m.points) ||
                       refusal_.fail("point array past the end of its chunk");
            case idFaces:
                if (!counted(c, faceBytes, &m.faceCount, &m.faces))
                    return refusal_.fail("face array past the end of its chunk");
                c.next = m.faces + faceBytes * m.faceCount;
                return true;
            case idFaceGroup:
                return faceGroup(m, c);
            case idMapCoords:
                return counted(c, mapCoordBytes, &m.mapCount, &m.mapCoords) ||
                       refusal_.fail("mapping coordinates past the end of their chunk");
            default:
                return true;
        }
    }

    // A uint16 count, then count records of recordSize bytes, at the start of
    // the body. False when they do not fit the chunk; the caller gives the
    // reason (a failed read is refused here).
    bool counted(const Chunk& c, size_t recordSize, uint16_t* count, size_t* offset) {
        uint16_t n;
        if (c.end - c.body < sizeof n) return false;
        if (!in_.read16(c.body, &n)) return refusal_.fail(refusedReadError);
        if (recordSize * n > c.end - c.body - sizeof n) return false;
        *count = n;
        *offset = c.body + sizeof n;
        return true;
    }

    // A material name, a uint16 face count and that many face indices. A
    // name without a terminator leaves no room for the count.
    bool faceGroup(Mesh& m, const Chunk& c) {
        char name[materialNameCapacity];
        bool found;
        size_t pos;
        if (!in_.readName(c.body, c.end, name, sizeof name, &found, &pos))
            return refusal_.fail(refusedReadError);
        if (!found) return refusal_.fail("face group name without terminator");
        Chunk rest{c.id, pos, c.end, c.end};
        Group g{findMaterial(name), 0, 0};
        if (!counted(rest, sizeof(uint16_t), &g.faceCount, &g.indices))
            return refusal_.fail("face group past the end of its chunk");
        if (!groups.push(g)) return refusal_.fail(refusedOutOfMemory);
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
        if (!walk(c.body, c.end, [&](Chunk& d) { return materialChunk(m, d); })) return false;
        return materials.push(freshMaterial) || refusal_.fail(refusedOutOfMemory);
    }

    bool materialChunk(MaterialEntry& m, const Chunk& c) {
        bool found;
        switch (c.id) {
            case idMaterialName:
                return in_.readName(c.body, c.end, m.name, sizeof m.name, &found, nullptr) ||
                       refusal_.fail(refusedReadError);
            case idDiffuse:
                return colour(c, m.diffuse);
            case idSpecular:
                return colour(c, m.specular);
            case idTransparency:
                return transparency(c, &m.alpha);
            case idTextureMap:
                return walk(c.body, c.end, [&](Chunk& d) {
                    return d.id != idMapName ||
                           in_.readName(d.body, d.end, m.texture, sizeof m.texture, &found, nullptr) ||
                           refusal_.fail(refusedReadError);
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
            uint8_t bytes[3];
            if (d.end - d.body < sizeof bytes) return refusal_.fail("colour chunk shorter than 3 bytes");
            if (!in_.read(d.body, bytes, sizeof bytes)) return refusal_.fail(refusedReadError);
            for (int k = 0; k < 3; ++k) {
                rgb[k] = bytes[k] / 255.0f;
                if (bytes[k] != 0) colourSeen = true;
            }
            return true;
        });
    }

    // The integer percentage is the alpha itself (30 gives 0.3); without one
    // the value is 10. Below 1 % the material is opaque.
    bool transparency(const Chunk& c, float* alpha) {
        uint16_t value = 10;
        bool ok = walk(c.body, c.end, [&](Chunk& d) {
            if (d.id != idPercent) return true;
            if (d.end - d.body < sizeof value) return refusal_.fail("percentage chunk shorter than 2 bytes");
            return in_.read16(d.body, &value) || refusal_.fail(refusedReadError);
        });
        float a = static_cast<float>(value) / 100.0f;
        *alpha = a < 0.01f ? 1.0f : a;
        return ok;
    }

    Source& in_;
    Refusal& refusal_;
};

// Groups that become materials: a material was found and they have faces.
bool drawnGroup(const Group& g) { return g.material >= 0 && g.faceCount > 0; }

// Reads each mesh's arrays into its surface. Rejects the file when a face
// names a point the mesh does not have or a face group names a face it does
// not have. Failures keep their reason in `refusal`.
class Builder {
public:
    Builder(Source& source, const Parser& p, Refusal& refusal) : in_(source), p_(p), refusal_(refusal) {}

    bool build(SurfaceList& surfaces) {
        if (p_.meshes.size() > INT32_MAX) return refusal_.fail("too many meshes");
        if (!surfaces.reserve(static_cast<int32_t>(p_.meshes.size())))
            return refusal_.fail(refusedOutOfMemory);
        for (size_t i = 0; i < p_.meshes.size(); ++i) {
            Surface* s = surfaces.add();
            if (!s) return refusal_.fail(refusedOutOfMemory);
            if (!surface(p_.meshes[i], *s)) return false;
        }
        return true;
    }

private:
    bool surface(const Mesh& m, Surface& s) {
        if (!allocateSurface(s, m.pointCount, m.mapCount)) return refusal_.fail(refusedOutOfMemory);
        if (!in_.readFloats(m.points, s.vertices, 3 * size_t{m.pointCount}) ||
            !in_.readFloats(m.mapCoords, s.texCoords, 2 * size_t{m.mapCount}))
            return refusal_.fail(refusedReadError);
        size_t nameLength = strnlen(m.name, surfaceNameLength);
        std::memcpy(s.name, m.name, nameLength);
        s.name[nameLength] = '\0';
        uint16_t* faces = faces_.grow(faceWords * m.faceCount);
        if (!faces) return refusal_.fail(refusedOutOfMemory);
        if (!in_.readWords(m.faces, faces, faceWords * m.faceCount)) return refusal_.fail(refusedReadError);
        for (size_t f = 0; f < m.faceCount; ++f)
            for (size_t k = 0; k < 3; ++k)
                if (faces[faceWords * f + k] >= m.pointCount)
                    return refusal_.fail("face index past the mesh's points");
        int32_t materialCount = 0;
        for (size_t g = m.firstGroup; g < m.firstGroup + m.groupCount; ++g)
            materialCount += drawnGroup(p_.groups[g]);
        if (materialCount > 0) {
            s.materials = new (std::nothrow) Material[static_cast<size_t>(materialCount)];
            if (!s.materials) return refusal_.fail(refusedOutOfMemory);
            s.materialCount = materialCount;
        }
        Material* next = s.materials;
        // Every group's indices are checked, drawn or not.
        for (size_t g = m.firstGroup; g < m.firstGroup + m.groupCount; ++g) {
            const Group& group = p_.groups[g];
            uint16_t* indices = indices_.grow(group.faceCount);
            if (!indices) return refusal_.fail(refusedOutOfMemory);
            if (!in_.readWords(group.indices, indices, group.faceCount))
                return refusal_.fail(refusedReadError);
            for (size_t j = 0; j < group.faceCount; ++j)
                if (indices[j] >= m.faceCount) return refusal_.fail("face group index past the mesh's faces");
            if (drawnGroup(group) && !material(group, faces, indices, *next++)) return false;
            indices_.clear();
        }
        faces_.clear();
        return true;
    }

    // One material from a face group: its triangles and the entry's colours.
    bool material(const Group& g, const uint16_t* faces, const uint16_t* indices, Material& mat) {
        size_t faceCount = g.faceCount;
        mat.indices = new (std::nothrow) uint16_t[3 * faceCount];
        mat.faceNormals = new (std::nothrow) float[3 * faceCount];
        if (!mat.indices || !mat.faceNormals) return refusal_.fail(refusedOutOfMemory);
        mat.faceCount = g.faceCount;
        for (size_t j = 0; j < faceCount; ++j) {
            const uint16_t* face = faces + faceWords * indices[j];
            mat.indices[3 * j] = face[0];
            mat.indices[3 * j + 1] = face[1];
            mat.indices[3 * j + 2] = face[2];
        }
        const MaterialEntry& entry = p_.materials[static_cast<size_t>(g.material)];
        // A file whose colours are all black gets white materials.
        static const float white[3] = {1, 1, 1};
        const float* diffuse = p_.colourSeen ? entry.diffuse : white;
        for (int k = 0; k < 3; ++k) {
            mat.diffuse[k] = diffuse[k];
            mat.ambient[k] = 0.0f;
            mat.specular[k] = entry.specular[k];
        }
        mat.diffuse[3] = mat.ambient[3] = mat.specular[3] = entry.alpha;
        return true;
    }

    Source& in_;
    const Parser& p_;
    Refusal& refusal_;
    GrowArray<uint16_t> faces_;    // the current mesh's face words
    GrowArray<uint16_t> indices_;  // the current group's face indices
};

// Base and companion textures of every textured material. A texture name is
// cut at its first "." (wall.jpg is looked up as wall, wall.jpg, wall.png,
// then as written); a name that is empty then means no texture.
void loadTextures(Engine& e, cObject& object, const Parser& p) {
    for (size_t i = 0; i < p.meshes.size(); ++i) {
        const Mesh& m = p.meshes[i];
        int material = 0;
        for (size_t g = m.firstGroup; g < m.firstGroup + m.groupCount; ++g) {
            const Group& group = p.groups[g];
            if (!drawnGroup(group)) continue;
            char name[materialNameCapacity];
            const char* written = p.materials[static_cast<size_t>(group.material)].texture;
            std::memcpy(name, written, sizeof name);
            if (char* dot = std::strchr(name, '.')) *dot = '\0';
            if (name[0]) loadMaterialTextures(e, object, static_cast<int>(i), material, name, written);
            ++material;
        }
    }
}

// Normals are computed before the surfaces are handed over, so that running
// out of memory there still leaves the object as it was; tangent space needs
// the textures and is computed once by the load that called the reader.
int read3ds(Engine& e, cObject& object, Source& source, Refusal& refusal) {
    Parser p(source, refusal);
    SurfaceList surfaces;
    if (!p.parse() || !Builder(source, p, refusal).build(surfaces)) return 0;
    if (!surfaces.computeNormals(e, object)) {
        refusal.fail(refusedOutOfMemory);
        return 0;
    }
    surfaces.handOver(object);
    loadTextures(e, object, p);
    return 1;
}

}  // namespace

int read3dsMemory(Engine& e, cObject& object, const uint8_t* data, size_t size, const char** reason) {
    Refusal refusal;
    Source source(data, size);
    int result = read3ds(e, object, source, refusal);
    refusal.report(reason);
    return result;
}

int read3dsModel(Engine& e, cObject& object, const char* path, const char** reason) {
    Refusal refusal;
    FILE* f = isReadableFile(path) ? std::fopen(path, "rb") : nullptr;
    int result = 0;
    if (!f) {
        refusal.fail(refusedCannotOpen);
    } else {
        off_t size = -1;
        if (fseeko(f, 0, SEEK_END) == 0) size = ftello(f);
        if (size < 0) {
            refusal.fail(refusedReadError);
        } else {
            Source source(f, static_cast<size_t>(size));
            result = read3ds(e, object, source, refusal);
        }
        std::fclose(f);
    }
    refusal.report(reason);
    return result;
}
