// Native model reader and writer; see native_format.h.
//
// Reading takes the whole file into memory and walks it with a cursor that
// knows how many bytes remain: every read fails instead of running past the
// end, and every count is checked against the bytes still unread before
// anything is allocated, so allocations stay proportional to the file size.
// The mesh is built in a staging object that one releaseMesh frees on any
// failure. Only a fully parsed file replaces the object's mesh, and only then
// are textures looked up, so a rejected file leaves no texture slot used.
//
// Writing walks the object once to measure the file and once to store it
// (one walk, two sinks), then writes it under a temporary name that is
// renamed over the target when complete.
#include "models/native_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/data_files.h"
#include "core/debug_message.h"
#include "core/engine.h"
#include "models/material_textures.h"
#include "models/mesh.h"
#include "models/object.h"
#include "models/reader_common.h"
#include "resources/texture_bank.h"

namespace {

constexpr char banner[] = "IX86 TessarkEngine <****brund****>";
constexpr size_t bannerLength = sizeof banner - 1;
static_assert(bannerLength == 34, "the banner is written with 34 bytes");
constexpr uint8_t currentVersion = 2;

constexpr size_t wordBytes = 4;  // int32 and float
constexpr size_t indexBytes = 2;
constexpr size_t vertexBytes = 3 * wordBytes;
constexpr size_t texCoordBytes = 2 * wordBytes;
constexpr size_t faceIndexBytes = 3 * indexBytes;
constexpr size_t faceNormalBytes = 3 * wordBytes;
constexpr size_t lightMapFaceBytes = 3 * 4 * wordBytes;  // (s, t, r, q) per corner
constexpr size_t colourBytes = 4 * wordBytes;
// The smallest records the file can hold: a surface with an empty name and
// no vertices (index, name length, V, T, M) and a material without name and
// triangles (name length, F, light-map flag, three colours).
constexpr size_t minSurfaceBytes = wordBytes + 1 + 3 * wordBytes;
constexpr size_t minMaterialBytes = 1 + 2 * wordBytes + 3 * colourBytes;

constexpr char unnamedSurface[] = "unknow";

// Reasons more than one check gives.
constexpr const char* refusedTruncated = "truncated file";
constexpr const char* refusedNegativeCount = "negative count";
constexpr size_t surfaceNameLength = sizeof(Surface::name) - 1;

// A material's base texture name as the file gives it: the bytes up to the
// stored length or the first NUL, pointing into the file's bytes.
struct NameSpan {
    const char* text = nullptr;
    size_t length = 0;
};

template <typename T>
T* allocateZeroed(size_t count) {
    return new (std::nothrow) T[count > 0 ? count : 1]();
}

// A read position in a file held in memory. Every read fails, consuming
// nothing, when fewer bytes remain than it needs.
class Cursor {
public:
    Cursor(const uint8_t* data, size_t size) : p_(data), left_(size) {}

    void setSwapped(bool swapped) { swapped_ = swapped; }
    // True when `count` elements of `elementBytes` each remain.
    bool holds(size_t count, size_t elementBytes) const { return count <= left_ / elementBytes; }

    bool u8(uint8_t* v) {
        if (left_ < 1) return false;
        *v = *p_;
        advance(1);
        return true;
    }
    bool bytes(size_t n, const uint8_t** out) {
        if (left_ < n) return false;
        *out = p_;
        advance(n);
        return true;
    }
    bool i32(int32_t* v) {
        if (!holds(1, wordBytes)) return false;
        uint32_t w = word();
        std::memcpy(v, &w, sizeof w);
        return true;
    }
    bool floats(float* out, size_t n) {
        if (!holds(n, wordBytes)) return false;
        for (size_t i = 0; i < n; ++i) {
            uint32_t w = word();
            std::memcpy(out + i, &w, sizeof w);
        }
        return true;
    }
    bool ints(int32_t* out, size_t n) {
        if (!holds(n, wordBytes)) return false;
        for (size_t i = 0; i < n; ++i) {
            uint32_t w = word();
            std::memcpy(out + i, &w, sizeof w);
        }
        return true;
    }
    bool indices(uint16_t* out, size_t n) {
        if (!holds(n, indexBytes)) return false;
        for (size_t i = 0; i < n; ++i) {
            out[i] = swapped_ ? static_cast<uint16_t>(p_[0] << 8 | p_[1])
                              : static_cast<uint16_t>(p_[1] << 8 | p_[0]);
            advance(indexBytes);
        }
        return true;
    }

private:
    // The next 4 bytes in the file's byte order; the caller checked they exist.
    uint32_t word() {
        uint32_t w = swapped_ ? uint32_t(p_[0]) << 24 | uint32_t(p_[1]) << 16 | uint32_t(p_[2]) << 8 | p_[3]
                              : uint32_t(p_[3]) << 24 | uint32_t(p_[2]) << 16 | uint32_t(p_[1]) << 8 | p_[0];
        advance(wordBytes);
        return w;
    }
    void advance(size_t n) {
        p_ += n;
        left_ -= n;
    }

    const uint8_t* p_;
    size_t left_;
    bool swapped_ = false;
};

// Texture names of the materials in file order, for the texture lookup after
// a successful parse and for the rewrite of old files.
struct MaterialNames {
    NameSpan* spans = nullptr;
    size_t count = 0;
    size_t capacity = 0;
    ~MaterialNames() { delete[] spans; }
};

// A count that must be 0 or more and whose elements of `elementBytes` each
// must still be in the file; `pastEnd` is the reason when they are not.
bool readCount(Cursor& c, int32_t* v, size_t elementBytes, const char* pastEnd, Refusal& r) {
    int32_t n = 0;
    if (!c.i32(&n)) return r.fail(refusedTruncated);
    if (n < 0) return r.fail(refusedNegativeCount);
    if (!c.holds(static_cast<size_t>(n), elementBytes)) return r.fail(pastEnd);
    *v = n;
    return true;
}

// Reads succeed or the file ends too early.
bool whole(bool read, Refusal& r) { return read || r.fail(refusedTruncated); }

bool readMaterial(Cursor& c, bool hasNormals, int32_t vertexCount, Material& m, NameSpan* name, Refusal& r) {
    uint8_t nameLength = 0;
    const uint8_t* text = nullptr;
    if (!whole(c.u8(&nameLength) && c.bytes(nameLength, &text), r)) return false;
    name->text = reinterpret_cast<const char*>(text);
    name->length = strnlen(name->text, nameLength);

    int32_t faceCount = 0;
    if (!readCount(c, &faceCount, faceIndexBytes + (hasNormals ? faceNormalBytes : 0),
                   "face count past the end of the file", r))
        return false;
    size_t corners = 3 * static_cast<size_t>(faceCount);
    m.indices = allocateZeroed<uint16_t>(corners);
    m.faceNormals = allocateZeroed<float>(corners);
    if (!m.indices || !m.faceNormals) return r.fail(refusedOutOfMemory);
    m.faceCount = faceCount;
    if (!whole(c.indices(m.indices, corners), r)) return false;
    for (size_t i = 0; i < corners; ++i)  // would draw past the vertex arrays
        if (m.indices[i] >= vertexCount) return r.fail("face index past the surface's vertices");
    if (hasNormals && !whole(c.floats(m.faceNormals, corners), r)) return false;

    int32_t lightMapFlag = 0;
    if (!whole(c.i32(&lightMapFlag), r)) return false;
    if (lightMapFlag != 0) {
        if (!c.holds(static_cast<size_t>(faceCount), lightMapFaceBytes))
            return r.fail("light-map coordinates past the end of the file");
        m.lightMapData = allocateZeroed<int32_t>(corners * 4);
        if (!m.lightMapData) return r.fail(refusedOutOfMemory);
        if (!whole(c.ints(m.lightMapData, corners * 4), r)) return false;
    }
    return whole(c.floats(m.ambient, 4) && c.floats(m.diffuse, 4) && c.floats(m.specular, 4), r);
}

bool readSurface(Cursor& c, bool hasNormals, Surface& s, MaterialNames& names, Refusal& r) {
    int32_t index = 0;  // written as the surface's number; not needed
    uint8_t nameLength = 0;
    const uint8_t* name = nullptr;
    if (!whole(c.i32(&index) && c.u8(&nameLength) && c.bytes(nameLength, &name), r)) return false;
    // The name is the text up to the first NUL, at most 8 characters.
    size_t kept = strnlen(reinterpret_cast<const char*>(name),
                          nameLength < surfaceNameLength ? nameLength : surfaceNameLength);
    if (kept == 0) {
        std::memcpy(s.name, unnamedSurface, sizeof unnamedSurface);
    } else {
        std::memcpy(s.name, name, kept);
        s.name[kept] = '\0';
    }

    int32_t vertexCount = 0;
    if (!readCount(c, &vertexCount, hasNormals ? 2 * vertexBytes : vertexBytes,
                   "vertex count past the end of the file", r))
        return false;
    size_t values = 3 * static_cast<size_t>(vertexCount);
    s.vertices = allocateZeroed<float>(values);
    s.normals = allocateZeroed<float>(values);
    if (!s.vertices || !s.normals) return r.fail(refusedOutOfMemory);
    s.vertexCount = vertexCount;
    if (!whole(c.floats(s.vertices, values), r)) return false;
    if (hasNormals && !whole(c.floats(s.normals, values), r)) return false;

    // Texture coordinates are indexed like the vertices: the array always
    // covers every vertex, zero-filled beyond what the file gives.
    int32_t texCoordCount = 0;
    if (!readCount(c, &texCoordCount, texCoordBytes, "texture-coordinate count past the end of the file", r))
        return false;
    size_t entries = texCoordCount > vertexCount ? texCoordCount : vertexCount;
    s.texCoords = allocateZeroed<float>(2 * entries);
    if (!s.texCoords) return r.fail(refusedOutOfMemory);
    if (!whole(c.floats(s.texCoords, 2 * static_cast<size_t>(texCoordCount)), r)) return false;
    s.texCoordCount = texCoordCount == 0 ? vertexCount : texCoordCount;

    int32_t materialCount = 0;
    if (!readCount(c, &materialCount, minMaterialBytes, "material count past the end of the file", r))
        return false;
    if (materialCount > 0) {
        s.materials = new (std::nothrow) Material[materialCount];
        if (!s.materials) return r.fail(refusedOutOfMemory);
        s.materialCount = materialCount;
    }
    for (int32_t m = 0; m < materialCount; ++m) {
        // Each material record takes at least minMaterialBytes, so the
        // capacity taken from the file size cannot run out.
        if (names.count >= names.capacity) return r.fail("more materials than the file can hold");
        if (!readMaterial(c, hasNormals, vertexCount, s.materials[m], &names.spans[names.count++], r))
            return false;
    }
    return true;
}

// Fills `staging` (without surfaces on entry). On failure it keeps what was
// allocated so far, with counts that match, for releaseMesh.
bool readModel(Cursor& c, cObject& staging, int* version, MaterialNames& names, Refusal& r) {
    uint8_t length = 0, versionByte = 0, reserved = 0;
    const uint8_t* text = nullptr;
    if (!c.u8(&length) || !c.bytes(length, &text)) return r.fail("truncated header");
    c.setSwapped(length == 0 || text[0] != 'I');
    if (!c.u8(&versionByte) || !c.u8(&reserved)) return r.fail("truncated header");
    if (reserved != 0) return r.fail("reserved byte not 0");
    *version = versionByte;

    int32_t surfaceCount = 0;
    if (!readCount(c, &surfaceCount, minSurfaceBytes, "surface count past the end of the file", r))
        return false;
    if (surfaceCount > 0) {
        staging.surfaces = new (std::nothrow) Surface[surfaceCount];
        if (!staging.surfaces) return r.fail(refusedOutOfMemory);
        staging.surfaceCount = surfaceCount;
    }
    for (int32_t s = 0; s < surfaceCount; ++s)
        if (!readSurface(c, versionByte >= 2, staging.surfaces[s], names, r)) return false;
    return true;
}

// The light map baked for surface s, material m: "<model>_<s><m>_LITE".
int16_t loadLightMap(Engine& e, const cObject& o, int s, int m) {
    char name[sizeof(TextureSlot::name)];
    int n = std::snprintf(name, sizeof name, "%s_%d%d_LITE", o.modelName, s, m);
    if (n < 0 || static_cast<size_t>(n) >= sizeof name) return 0;
    return static_cast<int16_t>(loadTexture(e, name, GL_REPEAT));
}

void loadTextures(Engine& e, cObject& o, const MaterialNames& names) {
    size_t next = 0;
    for (int s = 0; s < o.surfaceCount; ++s) {
        for (int m = 0; m < o.surfaces[s].materialCount; ++m) {
            const NameSpan& span = names.spans[next++];
            if (span.length > 0) {
                char name[UINT8_MAX + 1];
                std::memcpy(name, span.text, span.length);
                name[span.length] = '\0';
                loadMaterialTextures(e, o, s, m, name);
            }
            Material& mat = o.surfaces[s].materials[m];
            if (mat.lightMapData && e.lightMaps) mat.lightTexture = loadLightMap(e, o, s, m);
        }
    }
}

// Parses the file into `object`; see parseNativeModel. `names` keeps the
// texture names, pointing into `data`. An old file's normals are computed
// before the mesh is handed over, so that running out of memory there still
// leaves the object as it was; tangent space needs the textures and is
// computed once by the load that called the reader.
bool parseModel(Engine& e, cObject& object, const uint8_t* data, size_t size, int* version,
                MaterialNames& names, Refusal& r) {
    names.capacity = size / minMaterialBytes;
    names.spans = new (std::nothrow) NameSpan[names.capacity + 1];
    if (!names.spans) return r.fail(refusedOutOfMemory);
    cObject staging;
    staging.frontFace = object.frontFace;
    Cursor c(data, size);
    bool read = readModel(c, staging, version, names, r);
    if (read && *version < currentVersion && !computeNormals(e, staging)) read = r.fail(refusedOutOfMemory);
    if (!read) {
        releaseMesh(staging);
        return false;
    }
    releaseMesh(object);
    object.surfaces = staging.surfaces;
    object.surfaceCount = staging.surfaceCount;
    loadTextures(e, object, names);
    return true;
}

// Receives the encoded file: Measure adds up its size, Store writes it.
class Measure {
public:
    void u8(uint8_t) { add(1, 1); }
    void i32(int32_t) { add(1, wordBytes); }
    void text(const char*, size_t n) { add(n, 1); }
    void floats(const float*, size_t n) { add(n, wordBytes); }
    void ints(const int32_t*, size_t n) { add(n, wordBytes); }
    void indices(const uint16_t*, size_t n) { add(n, indexBytes); }
    bool overflowed() const { return overflow_; }
    size_t size() const { return size_; }

private:
    void add(size_t count, size_t bytes) {
        size_t n = 0;
        if (__builtin_mul_overflow(count, bytes, &n) || __builtin_add_overflow(size_, n, &size_))
            overflow_ = true;
    }
    size_t size_ = 0;
    bool overflow_ = false;
};

// Stores little-endian values into a buffer that Measure sized; a missing
// array is stored as zeros.
class Store {
public:
    explicit Store(uint8_t* p) : p_(p) {}
    void u8(uint8_t v) { *p_++ = v; }
    void i32(int32_t v) {
        uint32_t w;
        std::memcpy(&w, &v, sizeof w);
        word(w);
    }
    void text(const char* s, size_t n) {
        if (n == 0) return;  // an empty name may have no text at all
        std::memcpy(p_, s, n);
        p_ += n;
    }
    void floats(const float* v, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            uint32_t w = 0;
            if (v) std::memcpy(&w, v + i, sizeof w);
            word(w);
        }
    }
    void ints(const int32_t* v, size_t n) {
        for (size_t i = 0; i < n; ++i) i32(v ? v[i] : 0);
    }
    void indices(const uint16_t* v, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            uint16_t x = v ? v[i] : 0;
            *p_++ = static_cast<uint8_t>(x);
            *p_++ = static_cast<uint8_t>(x >> 8);
        }
    }

private:
    void word(uint32_t w) {
        for (int i = 0; i < 4; ++i) *p_++ = static_cast<uint8_t>(w >> (8 * i));
    }
    uint8_t* p_;
};

// The texture name stored for a material: `names` when given (the names an
// old file held, kept even where no texture was found), else the name of
// its base texture slot.
NameSpan materialName(const Engine& e, const Material& m, const NameSpan* names, size_t index) {
    if (names) return names[index];
    int slot = m.baseTexture;
    if (slot <= 0 || slot >= textureSlotCapacity || !e.textures[slot].used) return {};
    const char* text = e.textures[slot].name;
    return {text, strnlen(text, sizeof e.textures[slot].name)};
}

size_t nameBytes(size_t length) { return length < UINT8_MAX ? length : UINT8_MAX; }

// True when the object's counts can be encoded: none negative, and record
// arrays present wherever their count is not 0.
bool encodable(const cObject& o) {
    if (o.surfaceCount < 0 || (o.surfaceCount > 0 && !o.surfaces)) return false;
    for (int s = 0; s < o.surfaceCount; ++s) {
        const Surface& surface = o.surfaces[s];
        if (surface.vertexCount < 0 || surface.texCoordCount < 0 || surface.materialCount < 0 ||
            (surface.materialCount > 0 && !surface.materials))
            return false;
        for (int m = 0; m < surface.materialCount; ++m)
            if (surface.materials[m].faceCount < 0) return false;
    }
    return true;
}

template <typename Sink>
void emit(Sink& out, const Engine& e, const cObject& o, const NameSpan* names) {
    out.u8(static_cast<uint8_t>(bannerLength));
    out.text(banner, bannerLength);
    out.u8(currentVersion);
    out.u8(0);
    out.i32(o.surfaceCount);
    size_t materialIndex = 0;
    for (int s = 0; s < o.surfaceCount; ++s) {
        const Surface& surface = o.surfaces[s];
        out.i32(s);
        size_t nameLength = strnlen(surface.name, surfaceNameLength);
        out.u8(static_cast<uint8_t>(nameLength));
        out.text(surface.name, nameLength);
        size_t values = 3 * static_cast<size_t>(surface.vertexCount);
        out.i32(surface.vertexCount);
        out.floats(surface.vertices, values);
        out.floats(surface.normals, values);
        out.i32(surface.texCoordCount);
        out.floats(surface.texCoords, 2 * static_cast<size_t>(surface.texCoordCount));
        out.i32(surface.materialCount);
        for (int m = 0; m < surface.materialCount; ++m) {
            const Material& mat = surface.materials[m];
            NameSpan name = materialName(e, mat, names, materialIndex++);
            size_t length = nameBytes(name.length);
            out.u8(static_cast<uint8_t>(length));
            out.text(name.text, length);
            size_t corners = 3 * static_cast<size_t>(mat.faceCount);
            out.i32(mat.faceCount);
            out.indices(mat.indices, corners);
            out.floats(mat.faceNormals, corners);
            out.i32(mat.lightMapData ? 1 : 0);
            if (mat.lightMapData) out.ints(mat.lightMapData, 4 * corners);
            out.floats(mat.ambient, 4);
            out.floats(mat.diffuse, 4);
            out.floats(mat.specular, 4);
        }
    }
}

bool encode(const Engine& e, const cObject& o, const NameSpan* names, uint8_t** bytes, size_t* size) {
    if (!encodable(o)) return false;
    Measure measure;
    emit(measure, e, o, names);
    if (measure.overflowed()) return false;
    uint8_t* buffer = new (std::nothrow) uint8_t[measure.size()];
    if (!buffer) return false;
    Store store(buffer);
    emit(store, e, o, names);
    *bytes = buffer;
    *size = measure.size();
    return true;
}

// The whole regular file at `path` in a new[] buffer, or a refusal.
bool readModelBytes(const char* path, uint8_t** data, size_t* size, Refusal& r) {
    switch (readWholeFile(path, SIZE_MAX, data, size)) {
        case FileReadError::none:
            return true;
        case FileReadError::outOfMemory:
            return r.fail(refusedOutOfMemory);
        case FileReadError::readError:
            return r.fail(refusedReadError);
        default:
            return r.fail(refusedCannotOpen);
    }
}

bool writeAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Writes `path` through a temporary file in the same folder that is renamed
// into place only when completely written; on failure it is removed and an
// earlier file at `path` stays as it was.
bool writeFileAtomically(const char* path, const uint8_t* data, size_t size) {
    char temp[pathCapacity];
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        int n = std::snprintf(temp, sizeof temp, "%s.%ld-%d.tmp", path, static_cast<long>(getpid()), attempt);
        if (n < 0 || static_cast<size_t>(n) >= sizeof temp) return false;
        fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    bool ok = writeAll(fd, data, size) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && std::rename(temp, path) == 0;
    if (!ok) unlink(temp);
    return ok;
}

}  // namespace

int parseNativeModel(Engine& e, cObject& object, const uint8_t* data, size_t size, const char** reason) {
    Refusal refusal;
    MaterialNames names;
    int version = -1;
    bool read = data ? parseModel(e, object, data, size, &version, names, refusal) : refusal.fail("no data");
    refusal.report(reason);
    return read ? version : -1;
}

int readNativeModel(Engine& e, cObject& object, const char* path, const char** reason) {
    Refusal refusal;
    uint8_t* data = nullptr;
    size_t size = 0;
    if (!path || !readModelBytes(path, &data, &size, refusal)) {
        refusal.fail(refusedCannotOpen);
        refusal.report(reason);
        return 0;
    }
    MaterialNames names;
    int version = -1;
    bool read = parseModel(e, object, data, size, &version, names, refusal);
    if (read && version < currentVersion) {
        // Rewritten in place, under the very name that was read, with the
        // texture names the file gave even where no texture was found.
        debugMessage("*** warning %s will be updated ***", path);
        uint8_t* bytes = nullptr;
        size_t length = 0;
        if (encode(e, object, names.spans, &bytes, &length)) {
            writeFileAtomically(path, bytes, length);
            delete[] bytes;
        }
    }
    delete[] data;
    refusal.report(reason);
    return read ? 1 : 0;
}

bool encodeNativeModel(const Engine& e, const cObject& object, uint8_t** bytes, size_t* size) {
    return encode(e, object, nullptr, bytes, size);
}

bool writeNativeModel(const Engine& e, const cObject& object, const char* path) {
    if (!path) return false;
    size_t length = std::strlen(path);
    char target[pathCapacity];
    if (length < 3 || length >= sizeof target) return false;
    std::memcpy(target, path, length - 3);
    std::memcpy(target + length - 3, "gfx", 4);
    uint8_t* bytes = nullptr;
    size_t size = 0;
    if (!encode(e, object, nullptr, &bytes, &size)) return false;
    bool written = writeFileAtomically(target, bytes, size);
    delete[] bytes;
    return written;
}
