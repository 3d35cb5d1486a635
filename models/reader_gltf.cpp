// The glTF 2.0 model reader; see reader_gltf.h.
//
// Three stages. The document is parsed by tinygltf behind its own boundary
// (gltf_document.h). The geometry is then built into a SurfaceList while
// every reference, count and offset is checked: a refusal at any point
// frees what was built and leaves the object alone. Only when the whole file
// has passed are the surfaces handed over, the file's normals put back over
// the computed ones, the materials set and the images loaded, none of which
// can refuse the file any more.
//
// Building: every node's mesh instance starts a surface. Each triangle of a
// primitive is added in order; a vertex gets its surface index the first
// time a triangle of the primitive uses it (a stamp per source vertex tells
// whether it is in the current surface yet). A triangle whose new vertices
// would pass 65,536 closes the surface, and the primitive goes on in a new
// one: so a large primitive is split, and a small one is copied whole.
#include "models/reader_gltf.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "core/data_files.h"
#include "core/engine.h"
#include "core/texture_slot.h"
#include "models/gltf_document.h"
#include "models/object.h"
#include "models/reader_common.h"
#include "resources/texture_bank.h"

namespace {

using tinygltf::Model;

// Turns a glTF file into the surfaces, materials and texture slots of a cObject. readGltfModel
// loads the bytes, readGltfMemory parses them and buildGltfModel does the rest; each returns 1, or
// 0 with a reason where one is asked for. Accessors become bounds-checked Streams, a Primitive
// gathers those of one primitive, and buildScene walks the nodes and feeds a Builder. The Builder
// records normals and material numbers in the order of the finished vertices and materials, and
// buildGltfModel depends on that order when it matches them up again.
constexpr size_t surfaceVertexLimit = 65536;     // indices are stored as uint16
constexpr size_t groupTriangleLimit = 1u << 26;  // keeps every per-triangle array size in int32
constexpr size_t largestModelFile = size_t{1} << 31;

// ---- accessors ----

// A checked accessor: element i starts at data + i * stride and lies inside
// its buffer. No data: no elements.
struct Stream {
    const uint8_t* data = nullptr;
    size_t stride = 0;
    size_t count = 0;
    int type = 0;  // component type
    int components = 0;
    bool normalized = false;
};

// The 0 for any other type makes openStream refuse the accessor.
size_t componentSize(int type) {
    switch (type) {
        case TINYGLTF_COMPONENT_TYPE_BYTE:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return 1;
        case TINYGLTF_COMPONENT_TYPE_SHORT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
            return 2;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        case TINYGLTF_COMPONENT_TYPE_FLOAT:
            return 4;
        default:
            return 0;
    }
}

// The bytes of a buffer view, checked against its buffer.
bool viewBytes(const Model& m, int index, const uint8_t** bytes, size_t* length, Refusal& r) {
    if (index < 0 || static_cast<size_t>(index) >= m.bufferViews.size())
        return r.fail("buffer view index out of range");
    const tinygltf::BufferView& v = m.bufferViews[static_cast<size_t>(index)];
    if (v.buffer < 0 || static_cast<size_t>(v.buffer) >= m.buffers.size())
        return r.fail("buffer index out of range");
    const std::vector<unsigned char>& data = m.buffers[static_cast<size_t>(v.buffer)].data;
    // Compared by subtraction, as byteOffset + byteLength could wrap around. With 100 bytes and an
    // offset of 40, a length of 60 passes and 61 is refused.
    if (v.byteOffset > data.size() || v.byteLength > data.size() - v.byteOffset)
        return r.fail("buffer shorter than its view");
    *bytes = data.data() + v.byteOffset;
    *length = v.byteLength;
    return true;
}

// Nothing is copied: the Stream points into the Model's buffers and is usable only while the Model
// lives unchanged. An accessor of zero elements succeeds with null data, which the read functions
// below turn into zeros.
bool openStream(const Model& m, int index, Stream* out, Refusal& r) {
    if (index < 0 || static_cast<size_t>(index) >= m.accessors.size())
        return r.fail("accessor index out of range");
    const tinygltf::Accessor& a = m.accessors[static_cast<size_t>(index)];
    if (a.sparse.isSparse) return r.fail("sparse accessor (not supported)");
    size_t size = componentSize(a.componentType);
    int components = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type));
    if (size == 0 || components <= 0) return r.fail("accessor of an unknown type");
    size_t element = size * static_cast<size_t>(components);
    *out = Stream{nullptr, element, a.count, a.componentType, components, a.normalized};
    if (a.count == 0) return true;
    // All zeros, and of any count: refused rather than grown from nothing.
    if (a.bufferView < 0) return r.fail("accessor without a buffer view (not supported)");
    const uint8_t* bytes = nullptr;
    size_t length = 0;
    if (!viewBytes(m, a.bufferView, &bytes, &length, r)) return false;
    // viewBytes has checked this index. A stride of 0 means tightly packed elements; replacing it
    // also keeps the division below from dividing by zero.
    size_t stride = m.bufferViews[static_cast<size_t>(a.bufferView)].byteStride;
    if (stride == 0) stride = element;
    if (stride < element) return r.fail("view stride shorter than its elements");
    // The last element needs only its own bytes, not a full stride, and dividing avoids an
    // overflowing product. With a view of 100 bytes, offset 4, 12-byte elements and stride 32,
    // (100 - 4 - 12) / 32 is 2, so 3 elements pass: the third ends at byte 80, a fourth would end
    // at 112.
    if (a.byteOffset > length || length - a.byteOffset < element ||
        a.count - 1 > (length - a.byteOffset - element) / stride)
        return r.fail("accessor past its view");
    out->data = bytes + a.byteOffset;
    out->stride = stride;
    return true;
}

float component(const Stream& s, size_t i, int c) {
    if (!s.data) return 0;
    const uint8_t* p = s.data + i * s.stride + static_cast<size_t>(c) * componentSize(s.type);
    switch (s.type) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: {
            float f;
            // Copied bytewise, as nothing guarantees that the address is aligned for a float.
            std::memcpy(&f, p, sizeof f);
            return f;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return s.normalized ? p[0] / 255.0f : p[0];
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            uint16_t v;
            std::memcpy(&v, p, sizeof v);
            return s.normalized ? v / 65535.0f : v;
        }
        default:
            return 0;
    }
}

// Elements 0..n-1 of element i as floats (normalised integers scaled to 0..1).
void readFloats(const Stream& s, size_t i, float* out, int n) {
    // An element's components lie side by side, so floats are copied in one go; n must not exceed
    // s.components, which openAttribute has compared with the expected number. A missing attribute
    // has no data and falls through to component, which yields zeros.
    if (s.data && s.type == TINYGLTF_COMPONENT_TYPE_FLOAT) {
        std::memcpy(out, s.data + i * s.stride, static_cast<size_t>(n) * sizeof(float));
        return;
    }
    for (int c = 0; c < n; ++c) out[c] = component(s, i, c);
}

// Any type but unsigned byte and short is read as 32 bits, so openPrimitive checks the type before
// its first call.
uint32_t indexAt(const Stream& s, size_t i) {
    if (!s.data) return 0;
    const uint8_t* p = s.data + i * s.stride;
    if (s.type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) return p[0];
    if (s.type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
        uint16_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// ---- primitives ----

struct Primitive {
    // Once openPrimitive has returned true, every index is below position.count, and normal and
    // texCoord, where present, have that same count. The building code reads the streams without
    // further checks on the strength of this.
    Stream position, normal, texCoord, indices;
    bool hasNormal = false;
    bool hasTexCoord = false;
    bool indexed = false;
    int mode = TINYGLTF_MODE_TRIANGLES;
    size_t triangles = 0;
    int32_t material = -1;
};

// Position in the index (or vertex) sequence of corner k of triangle t.
size_t corner(const Primitive& p, size_t t, int k) {
    switch (p.mode) {
        case TINYGLTF_MODE_TRIANGLE_STRIP:
            // Odd triangles have their last two corners exchanged, so that the whole strip keeps
            // one winding: triangle 0 takes 0, 1, 2 and triangle 1 takes 1, 3, 2.
            return k == 0 ? t : (k == 1) == (t % 2 == 0) ? t + 1 : t + 2;
        case TINYGLTF_MODE_TRIANGLE_FAN:
            // The shared vertex 0 comes last: triangle 0 is 1, 2, 0, which winds the same way as
            // 0, 1, 2.
            return k == 2 ? 0 : t + 1 + static_cast<size_t>(k);
        default:
            return 3 * t + static_cast<size_t>(k);
    }
}

// The three vertices of triangle t.
void triangleVertices(const Primitive& p, size_t t, uint32_t v[3]) {
    // Shortcut for packed 32-bit triangle lists, whose three indices are adjacent: triangle 2
    // copies entries 6, 7 and 8, from byte 24 on. Strips, fans, narrower types and wider strides
    // need the corner by corner way below.
    if (p.mode == TINYGLTF_MODE_TRIANGLES && p.indexed &&
        p.indices.type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT && p.indices.stride == sizeof(uint32_t)) {
        std::memcpy(v, p.indices.data + 3 * t * sizeof(uint32_t), 3 * sizeof(uint32_t));
        return;
    }
    for (int k = 0; k < 3; ++k) {
        size_t at = corner(p, t, k);
        v[k] = p.indexed ? indexAt(p.indices, at) : static_cast<uint32_t>(at);
    }
}

// An attribute that must be there in one of the allowed forms, with as many
// elements as there are vertices.
bool openAttribute(const Model& m, const tinygltf::Primitive& source, const char* name, int components,
                   bool floatsOnly, Stream* out, bool* present, Refusal& r) {
    auto found = source.attributes.find(name);
    *present = found != source.attributes.end();
    // Absence is not refused here; the caller learns of it through present, and openPrimitive
    // insists only on POSITION.
    if (!*present) return true;
    if (!openStream(m, found->second, out, r)) return false;
    // Integer texture coordinates are accepted only when normalized, where a byte of 255 stands
    // for 1.0.
    bool normalizedInteger = out->normalized && (out->type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
                                                 out->type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT);
    if (out->components != components ||
        (out->type != TINYGLTF_COMPONENT_TYPE_FLOAT && (floatsOnly || !normalizedInteger)))
        return r.fail(components == 3 ? "POSITION or NORMAL is not three floats"
                                      : "TEXCOORD_0 of an unsupported type");
    return true;
}

bool openPrimitive(const Model& m, const tinygltf::Primitive& source, Primitive* p, Refusal& r) {
    p->mode = source.mode < 0 ? TINYGLTF_MODE_TRIANGLES : source.mode;
    if (p->mode == TINYGLTF_MODE_POINTS || p->mode == TINYGLTF_MODE_LINE ||
        p->mode == TINYGLTF_MODE_LINE_LOOP || p->mode == TINYGLTF_MODE_LINE_STRIP)
        return r.fail("primitive of points or lines (only triangles are drawn)");
    if (p->mode != TINYGLTF_MODE_TRIANGLES && p->mode != TINYGLTF_MODE_TRIANGLE_STRIP &&
        p->mode != TINYGLTF_MODE_TRIANGLE_FAN)
        return r.fail("unknown primitive mode");
    if (source.material < -1 ||
        (source.material >= 0 && static_cast<size_t>(source.material) >= m.materials.size()))
        return r.fail("material index out of range");
    p->material = source.material;
    bool present = false;
    if (!openAttribute(m, source, "POSITION", 3, true, &p->position, &present, r)) return false;
    if (!present) return r.fail("primitive without POSITION");
    if (!openAttribute(m, source, "NORMAL", 3, true, &p->normal, &p->hasNormal, r) ||
        !openAttribute(m, source, "TEXCOORD_0", 2, false, &p->texCoord, &p->hasTexCoord, r))
        return false;
    size_t vertices = p->position.count;
    // One vertex number addresses all the streams, so a shorter one would be read past its end.
    if ((p->hasNormal && p->normal.count != vertices) || (p->hasTexCoord && p->texCoord.count != vertices))
        return r.fail("attribute counts differ");
    if (vertices > UINT32_MAX) return r.fail("more than 2^32 vertices in a primitive");
    size_t sequence = vertices;
    p->indexed = source.indices >= 0;
    if (p->indexed) {
        if (!openStream(m, source.indices, &p->indices, r)) return false;
        int type = p->indices.type;
        if (p->indices.components != 1 ||
            (type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
             type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT && type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT))
            return r.fail("indices of an unsupported type");
        sequence = p->indices.count;
        // Checked once here, an index can later serve unchecked as a subscript into stamp_ and
        // slot_, which have one entry per source vertex, and as an element number in addVertex.
        for (size_t i = 0; i < sequence; ++i)
            if (indexAt(p->indices, i) >= vertices) return r.fail("index past the vertex count");
    }
    // Entries that fill no triangle are dropped: 8 indices of a list give 2 triangles. A strip or
    // fan of 5 gives 3, and the test for more than 2 keeps the unsigned subtraction from wrapping.
    if (p->mode == TINYGLTF_MODE_TRIANGLES)
        p->triangles = sequence / 3;
    else
        p->triangles = sequence > 2 ? sequence - 2 : 0;
    return true;
}

// ---- transforms ----

struct Matrix {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // column-major
};

// The product applies b first and then a, so a parent's transform goes on the left. Element (row,
// c) is at c * 4 + row: row 1 of column 3 is m[13].
Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix out;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.m[k * 4 + row] * b.m[c * 4 + k];
            out.m[c * 4 + row] = sum;
        }
    return out;
}

// A node's own transform: its matrix, or translation * rotation * scale.
Matrix localMatrix(const tinygltf::Node& n) {
    Matrix out;
    // A full matrix takes precedence; translation, rotation and scale are then not looked at.
    if (n.matrix.size() == 16) {
        for (int i = 0; i < 16; ++i) out.m[i] = static_cast<float>(n.matrix[static_cast<size_t>(i)]);
        return out;
    }
    double t[3] = {0, 0, 0}, q[4] = {0, 0, 0, 1}, s[3] = {1, 1, 1};
    if (n.translation.size() == 3) std::copy(n.translation.begin(), n.translation.end(), t);
    if (n.rotation.size() == 4) std::copy(n.rotation.begin(), n.rotation.end(), q);
    if (n.scale.size() == 3) std::copy(n.scale.begin(), n.scale.end(), s);
    double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // A zero quaternion is not divided; the products below are then all 0 and the rotation comes
    // out as the identity.
    if (length > 0)
        for (double& v : q) v /= length;
    double x = q[0], y = q[1], z = q[2], w = q[3];
    double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                      {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                      {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    // Multiplying column c by s[c] puts the scale to the right of the rotation, so it acts first,
    // along the node's own axes.
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row) out.m[c * 4 + row] = static_cast<float>(r[row][c] * s[c]);
    for (int i = 0; i < 3; ++i) out.m[12 + i] = static_cast<float>(t[i]);
    return out;
}

// Where a mesh lands: its positions through `world`, its normals through the
// cofactors of the upper 3 x 3 (the inverse transpose up to a factor, signed
// so that it keeps their side); a mirroring transform turns the winding.
struct Placement {
    Matrix world;
    float normal[9];
    bool mirrored;
};

// Cofactors need no division, so a flattening transform with determinant 0 still gives finite
// values. For a scale of (2, 1, 1) their diagonal is (1, 2, 2): the normal (1, 1, 0) becomes (1,
// 2, 0), still perpendicular to the surface direction (1, -1, 0), which becomes (2, -1, 0). For
// the mirror (-1, 1, 1) the diagonal is (1, -1, -1), and the sign turns it into (-1, 1, 1), so
// normals are reflected along with the shape.
Placement placement(const Matrix& w) {
    Placement p{w, {}, false};
    auto a = [&](int row, int c) { return w.m[c * 4 + row]; };
    float det = a(0, 0) * (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) -
                a(0, 1) * (a(1, 0) * a(2, 2) - a(1, 2) * a(2, 0)) +
                a(0, 2) * (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0));
    p.mirrored = det < 0;
    float sign = p.mirrored ? -1.0f : 1.0f;
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c) {
            // Taking the other two rows and columns in cyclic order builds the alternating
            // cofactor sign in, so no separate factor is needed for odd positions.
            int r1 = (row + 1) % 3, r2 = (row + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            p.normal[c * 3 + row] = sign * (a(r1, c1) * a(r2, c2) - a(r1, c2) * a(r2, c1));
        }
    return p;
}

// ---- building ----

struct Group {
    // Only the start is kept: a group ends where the next one starts, or at the end of indices_
    // for the last.
    size_t firstIndex;
    int32_t source;  // glTF material, -1 the default one
};

// Collects one surface at a time in growable arrays and copies it into exactly sized ones when
// close is called. Primitives of one mesh share a surface as long as they fit, each as its own
// group. The list and the refusal are held by reference and must outlive the Builder, and finish
// must be called after the last mesh or its surface is lost.
class Builder {
public:
    Builder(SurfaceList& list, Refusal& refusal) : list_(list), refusal_(refusal) {}

    // The file's normals per vertex, over all surfaces in order, and whether
    // a vertex has one; the glTF material of each material built.
    GrowArray<float> givenNormals;
    GrowArray<uint8_t> given;
    GrowArray<int32_t> sources;

    bool addMesh(const Model& m, const tinygltf::Mesh& mesh, const Matrix& world) {
        // The previous mesh's surface must be closed before name_ changes, since close copies the
        // name into it.
        if (!close()) return false;
        std::snprintf(name_, sizeof name_, "%s", mesh.name.c_str());
        Placement place = placement(world);
        for (const tinygltf::Primitive& source : mesh.primitives) {
            Primitive p;
            if (!openPrimitive(m, source, &p, refusal_) || !addPrimitive(p, place)) return false;
        }
        return true;
    }
    bool finish() { return close(); }

private:
    bool addPrimitive(const Primitive& p, const Placement& place) {
        size_t vertices = p.position.count;
        // Stamps and slots are per primitive, as vertex 5 of one primitive has nothing to do with
        // vertex 5 of the next. Vertices are therefore not shared between primitives, even inside
        // one surface.
        stamp_.clear();
        slot_.clear();
        if (!stamp_.grow(vertices) || !slot_.grow(vertices)) return refusal_.fail(refusedOutOfMemory);
        std::memset(stamp_.data(), 0, vertices * sizeof(uint32_t));
        // Starting at 1 lets the zeroed stamps mean that a vertex is in no surface yet.
        serial_ = 1;
        // Room for what the primitive adds at most, so that the arrays
        // grow once instead of doubling along.
        size_t room = vertices < surfaceVertexLimit ? vertices : surfaceVertexLimit;
        size_t corners = 3 * (p.triangles < groupTriangleLimit ? p.triangles : groupTriangleLimit);
        // The new group starts at the current end of the indices: after a first primitive of 10
        // triangles, the second starts at 30. The normals get room for all source vertices, not
        // just one surface's, because they are never cleared between surfaces.
        if (!groups_.push({indices_.size(), p.material}) || !vertices_.reserve(vertices_.size() + 3 * room) ||
            !texCoords_.reserve(texCoords_.size() + 2 * room) ||
            !indices_.reserve(indices_.size() + corners) ||
            !givenNormals.reserve(givenNormals.size() + 3 * vertices) ||
            !given.reserve(given.size() + vertices))
            return refusal_.fail(refusedOutOfMemory);
        for (size_t t = 0; t < p.triangles; ++t) {
            uint32_t v[3];
            triangleVertices(p, t, v);
            // Exchanging two corners undoes the turned winding, so that front faces stay front
            // faces.
            if (place.mirrored) std::swap(v[1], v[2]);
            size_t fresh = 0;
            // A new vertex used twice in one triangle counts twice, so the sum can be too high but
            // never too low. Testing before anything is added keeps a triangle within one surface:
            // at 65,534 vertices, one with two new vertices still fits, while one with three
            // starts the next surface.
            for (uint32_t i : v) fresh += stamp_[i] != serial_;
            if (vertexCount() + fresh > surfaceVertexLimit ||
                indices_.size() - groups_.back().firstIndex >= 3 * groupTriangleLimit) {
                if (!close()) return false;
                // Raising the serial makes all stamps stale at once, without clearing them, so
                // that vertices still needed are copied again into the new surface. The group must
                // be opened again as well, since close has emptied the groups.
                ++serial_;
                if (!groups_.push({0, p.material})) return refusal_.fail(refusedOutOfMemory);
            }
            // This pointer stays valid through the loop below, because addVertex grows other
            // arrays but not indices_.
            uint16_t* out = indices_.grow(3);
            if (!out) return refusal_.fail(refusedOutOfMemory);
            for (int k = 0; k < 3; ++k) {
                uint32_t i = v[k];
                if (stamp_[i] != serial_) {
                    if (!addVertex(p, place, i)) return false;
                    stamp_[i] = serial_;
                    // addVertex has just appended the vertex, so its index is the last one, at
                    // most 65,535, which fits uint16_t.
                    slot_[i] = static_cast<uint16_t>(vertexCount() - 1);
                }
                out[k] = slot_[i];
            }
        }
        return true;
    }

    // Appends one entry to each per-vertex array, with or without a normal or texture coordinates
    // in the file, so that one vertex number fits them all.
    bool addVertex(const Primitive& p, const Placement& place, uint32_t i) {
        float* position = vertices_.grow(3);
        float* uv = texCoords_.grow(2);
        float* normal = givenNormals.grow(3);
        if (!position || !uv || !normal || !given.push(p.hasNormal)) return refusal_.fail(refusedOutOfMemory);
        const float* w = place.world.m;
        float xyz[3];
        readFloats(p.position, i, xyz, 3);
        for (int row = 0; row < 3; ++row)
            position[row] = w[row] * xyz[0] + w[4 + row] * xyz[1] + w[8 + row] * xyz[2] + w[12 + row];
        // glTF counts v from the image's top row, the engine from its bottom.
        readFloats(p.texCoord, i, uv, 2);
        uv[1] = p.hasTexCoord ? 1 - uv[1] : 0;
        normal[0] = normal[1] = normal[2] = 0;
        if (p.hasNormal) {
            const float* n = place.normal;
            float abc[3];
            readFloats(p.normal, i, abc, 3);
            float length = 0;
            for (int row = 0; row < 3; ++row) {
                normal[row] = n[row] * abc[0] + n[3 + row] * abc[1] + n[6 + row] * abc[2];
                length += normal[row] * normal[row];
            }
            length = std::sqrt(length);
            // A normal of length zero stays zero instead of becoming NaN.
            if (length > 0)
                for (int row = 0; row < 3; ++row) normal[row] /= length;
        }
        return true;
    }

    size_t vertexCount() const { return vertices_.size() / 3; }

    // Ends the surface being built: it joins the list with one material per
    // group that has triangles.
    bool close() {
        size_t vertices = vertexCount();
        int32_t materials = 0;
        // Adds 1 for each group with triangles; a primitive without any leaves an empty group,
        // which must not become a material.
        for (size_t g = 0; g < groups_.size(); ++g) materials += groupEnd(g) > groups_[g].firstIndex;
        if (vertices > 0 && materials > 0) {
            // The list owns the surface from here on, so a failed allocation below can simply
            // return. The surface's normals are not filled here; that is left to computeNormals
            // once the scene is complete.
            Surface* s = list_.add();
            if (!s || !allocateSurface(*s, static_cast<int32_t>(vertices), static_cast<int32_t>(vertices)))
                return refusal_.fail(refusedOutOfMemory);
            std::memcpy(s->vertices, vertices_.data(), 3 * vertices * sizeof(float));
            std::memcpy(s->texCoords, texCoords_.data(), 2 * vertices * sizeof(float));
            std::memcpy(s->name, name_, sizeof s->name);
            s->materials = new (std::nothrow) Material[static_cast<size_t>(materials)];
            if (!s->materials) return refusal_.fail(refusedOutOfMemory);
            s->materialCount = materials;
            Material* mat = s->materials;
            for (size_t g = 0; g < groups_.size(); ++g) {
                size_t first = groups_[g].firstIndex, end = groupEnd(g);
                if (end == first) continue;
                mat->faceCount = static_cast<int32_t>((end - first) / 3);
                mat->indices = new (std::nothrow) uint16_t[end - first];
                // Three floats per face, which is as many as there are indices: 6 indices make 2
                // faces and 6 floats.
                mat->faceNormals = new (std::nothrow) float[end - first];
                // Pushed in step with mat, and only for groups that become a material, so the n-th
                // entry of sources belongs to the n-th material over all surfaces.
                if (!mat->indices || !mat->faceNormals || !sources.push(groups_[g].source))
                    return refusal_.fail(refusedOutOfMemory);
                std::memcpy(mat->indices, indices_.data() + first, (end - first) * sizeof(uint16_t));
                ++mat;
            }
        }
        // The arrays keep their memory for the next surface. givenNormals, given and sources are
        // left alone, as buildGltfModel reads them across all surfaces at the end.
        vertices_.clear();
        texCoords_.clear();
        indices_.clear();
        groups_.clear();
        return true;
    }
    size_t groupEnd(size_t g) const {
        return g + 1 < groups_.size() ? groups_[g + 1].firstIndex : indices_.size();
    }

    SurfaceList& list_;
    Refusal& refusal_;
    char name_[9] = {};
    GrowArray<float> vertices_, texCoords_;
    GrowArray<uint16_t> indices_;
    GrowArray<Group> groups_;
    GrowArray<uint32_t> stamp_;  // serial_ when the source vertex is in the current surface
    GrowArray<uint16_t> slot_;   // its index there
    uint32_t serial_ = 1;
};

// Walks the default scene (every root node without scenes) depth first,
// adding each node's mesh with the node's transform in the object's space.
bool buildScene(const Model& m, Builder& builder, Refusal& r) {
    size_t nodes = m.nodes.size();
    GrowArray<uint8_t> seen;
    uint8_t* marks = seen.grow(nodes);
    if (!marks) return r.fail(refusedOutOfMemory);
    std::memset(marks, 0, nodes);
    struct Pending {
        int node;
        Matrix parent;
    };
    GrowArray<Pending> stack;
    // Pushed from last to first, so that they are popped in the file's order: for children 4 and
    // 7, node 7 goes on first and 4 comes off first. This fixes the order of the surfaces.
    auto push = [&](const int* list, size_t count, const Matrix& parent) {
        for (size_t i = count; i-- > 0;)
            if (!stack.push({list[i], parent})) return r.fail(refusedOutOfMemory);
        return true;
    };
    if (!m.scenes.empty()) {
        // A default scene that is missing or out of range falls back to the first one.
        size_t scene = m.defaultScene >= 0 && static_cast<size_t>(m.defaultScene) < m.scenes.size()
                           ? static_cast<size_t>(m.defaultScene)
                           : 0;
        const std::vector<int>& roots = m.scenes[scene].nodes;
        if (!push(roots.data(), roots.size(), Matrix{})) return false;
    } else {
        GrowArray<int> roots;
        // Marks each node that is someone's child; those left unmarked are the roots.
        for (const tinygltf::Node& n : m.nodes)
            for (int child : n.children)
                if (child >= 0 && static_cast<size_t>(child) < nodes) marks[child] = 1;
        for (size_t i = 0; i < nodes; ++i)
            if (!marks[i] && !roots.push(static_cast<int>(i))) return r.fail(refusedOutOfMemory);
        // The walk uses the same marks for visited nodes, so they must start from zero again.
        std::memset(marks, 0, nodes);
        if (!push(roots.data(), roots.size(), Matrix{})) return false;
    }
    while (stack.size() > 0) {
        // Taken as a copy, since pushing the children overwrites or moves the stack entry.
        Pending p = stack.back();
        stack.dropLast(1);
        if (p.node < 0 || static_cast<size_t>(p.node) >= nodes) return r.fail("node index out of range");
        // A second visit means a cycle or a node with two parents. Refusing it bounds the walk to
        // one visit per node, whatever the child lists say.
        if (marks[p.node]) return r.fail("node hierarchy is not a tree");
        marks[p.node] = 1;
        const tinygltf::Node& n = m.nodes[static_cast<size_t>(p.node)];
        Matrix world = multiply(p.parent, localMatrix(n));
        if (n.mesh >= 0) {
            if (static_cast<size_t>(n.mesh) >= m.meshes.size()) return r.fail("mesh index out of range");
            if (!builder.addMesh(m, m.meshes[static_cast<size_t>(n.mesh)], world)) return false;
        }
        if (!push(n.children.data(), n.children.size(), world)) return false;
    }
    // The last mesh's surface is still open here.
    return builder.finish();
}

// ---- extensions, materials and images ----

bool checkRequiredExtensions(const Model& m, Refusal& r) {
    // Any required extension refuses the file; the names tested only select a clearer reason.
    for (const std::string& name : m.extensionsRequired) {
        if (name == "KHR_draco_mesh_compression")
            return r.fail("requires Draco mesh compression (not supported)");
        if (name == "EXT_meshopt_compression" || name == "KHR_meshopt_compression")
            return r.fail("requires meshopt compression (not supported)");
        return r.fail("requires an extension that is not supported");
    }
    return true;
}

// The image a material's texture shows, -1 for none; false when the
// reference or the image is refused.
bool textureImage(const Model& m, int texture, int* image, Refusal& r) {
    *image = -1;
    if (texture < 0) return true;
    if (static_cast<size_t>(texture) >= m.textures.size()) return r.fail("texture index out of range");
    int source = m.textures[static_cast<size_t>(texture)].source;
    // A texture that names no image is treated like no texture at all.
    if (source < 0) return true;
    if (static_cast<size_t>(source) >= m.images.size()) return r.fail("image index out of range");
    const tinygltf::Image& img = m.images[static_cast<size_t>(source)];
    if (img.bufferView >= 0) {
        const uint8_t* bytes;
        size_t length;
        // The bytes are not used here; the call only makes sure that the view lies inside its
        // buffer.
        if (!viewBytes(m, img.bufferView, &bytes, &length, r)) return false;
    } else if (!img.uri.empty()) {
        char decoded[pathCapacity];
        if (!decodeUri(img.uri.c_str(), decoded, sizeof decoded)) return r.fail("image URI malformed");
        if (uriLeavesFolder(decoded)) return r.fail(refusedLeavesFolder);
    }
    *image = source;
    return true;
}

// Runs before anything is built, so that a bad image reference refuses the file while the object
// is still untouched. By the time textureSlot looks the same references up, a refusal is no longer
// possible.
bool checkMaterials(const Model& m, Refusal& r) {
    int image;
    for (const tinygltf::Material& mat : m.materials)
        if (!textureImage(m, mat.pbrMetallicRoughness.baseColorTexture.index, &image, r) ||
            !textureImage(m, mat.normalTexture.index, &image, r))
            return false;
    return true;
}

struct TextureContext {
    Engine& e;
    const Model& m;
    const char* folder;  // texture names start with it
    const char* name;    // the model file's name, for embedded images
    bool loadImages;
    GrowArray<int16_t> slots;  // per image: -1 not loaded yet
};

// The texture slot of a material texture (0 none): external images through
// the texture bank's file lookup, embedded ones decoded from their bytes.
int16_t textureSlot(TextureContext& c, const tinygltf::TextureInfo& info, int texture) {
    Refusal ignored;
    int image = -1;
    // Only TEXCOORD_0 is read into the surfaces, so a texture that uses another set gets no slot.
    if (!c.loadImages || info.texCoord != 0 || !textureImage(c.m, texture, &image, ignored) || image < 0)
        return 0;
    // A stored 0 counts as an answer too: an image that gave no slot is not tried again for the
    // next material that uses it.
    if (c.slots[static_cast<size_t>(image)] >= 0) return c.slots[static_cast<size_t>(image)];
    const tinygltf::Image& img = c.m.images[static_cast<size_t>(image)];
    char decoded[pathCapacity], name[sizeof(TextureSlot::name)];
    int slot = 0;
    if (img.bufferView < 0 && !img.uri.empty()) {
        // The result needs no check, as textureImage has just decoded the same URI into a buffer
        // of the same size.
        decodeUri(img.uri.c_str(), decoded, sizeof decoded);
        int n = std::snprintf(name, sizeof name, "%s%s", c.folder, decoded);
        if (n > 0 && static_cast<size_t>(n) < sizeof name) slot = loadTexture(c.e, name, GL_REPEAT);
    } else {
        const uint8_t* bytes = img.image.data();
        size_t length = img.image.size();
        if (img.bufferView >= 0) viewBytes(c.m, img.bufferView, &bytes, &length, ignored);
        // The image number keeps the embedded images of one file apart: image 2 of car.glb in
        // models/ is named models/car.glb#2. A name that does not fit leaves the slot 0.
        int n = std::snprintf(name, sizeof name, "%s%s#%d", c.folder, c.name, image);
        if (n > 0 && static_cast<size_t>(n) < sizeof name && length > 0)
            slot = loadTextureMemory(c.e, name, bytes, length, GL_REPEAT);
    }
    c.slots[static_cast<size_t>(image)] = static_cast<int16_t>(slot);
    return static_cast<int16_t>(slot);
}

// NaN becomes 0, as fmax returns its other argument.
float unit(double v) { return std::fmin(std::fmax(static_cast<float>(v), 0.0f), 1.0f); }

// The fixed-function terms of a glTF material (`source` -1: the default,
// white and opaque).
void applyMaterial(TextureContext& c, cObject& object, Material& out, int32_t source) {
    float base[4] = {1, 1, 1, 1}, emissive[3] = {0, 0, 0};
    float metallic = 1, roughness = 1;
    const tinygltf::Material* mat = source >= 0 ? &c.m.materials[static_cast<size_t>(source)] : nullptr;
    if (mat) {
        const tinygltf::PbrMetallicRoughness& pbr = mat->pbrMetallicRoughness;
        if (pbr.baseColorFactor.size() == 4)
            for (int i = 0; i < 4; ++i) base[i] = unit(pbr.baseColorFactor[static_cast<size_t>(i)]);
        if (mat->emissiveFactor.size() == 3)
            for (int i = 0; i < 3; ++i) emissive[i] = unit(mat->emissiveFactor[static_cast<size_t>(i)]);
        metallic = unit(pbr.metallicFactor);
        roughness = unit(pbr.roughnessFactor);
    }
    bool blend = mat && mat->alphaMode == "BLEND", mask = mat && mat->alphaMode == "MASK";
    // The base colour's alpha counts only for BLEND and MASK; in other modes the material is
    // opaque whatever the file gives.
    float alpha = blend || mask ? base[3] : 1.0f;
    float gloss = 1 - roughness;
    for (int i = 0; i < 3; ++i) {
        out.diffuse[i] = base[i];
        out.ambient[i] = std::fmin(base[i] + emissive[i], 1.0f);
        // Blends from a weak grey reflection of 0.04 to the base colour as the metallic factor
        // rises, then dims it with roughness. Base 0.8, metallic 0.5 and roughness 0.5 give (0.04
        // + 0.38) * 0.5 = 0.21, and a shininess of 128 * 0.25 = 32. The default material has
        // roughness 1 and so no highlight.
        out.specular[i] = (0.04f + (base[i] - 0.04f) * metallic) * gloss;
    }
    out.diffuse[3] = out.ambient[3] = alpha;
    out.specular[3] = 1;
    // Stays within 0 to 128, the range OpenGL accepts for shininess.
    out.shininess = 128 * gloss * gloss;
    out.translucent = blend;
    // The lower bound of 1/256 keeps a MASK material with cutoff 0 distinct from an unmasked one,
    // whose cutoff is 0.
    out.alphaCutoff = mask ? std::fmax(unit(mat->alphaCutoff), 1.0f / 256) : 0.0f;
    // These flags belong to the whole object: one blended or double-sided material sets them for
    // all its surfaces, and nothing here resets them.
    if (blend) object.alpha = true;
    if (mat && mat->doubleSided) object.frontFace = cullingOff;
    if (!mat) return;
    out.baseTexture = textureSlot(c, mat->pbrMetallicRoughness.baseColorTexture,
                                  mat->pbrMetallicRoughness.baseColorTexture.index);
    if (c.e.normalMaps) {
        // The normal map has a type of its own in tinygltf; textureSlot reads only the texCoord of
        // the info it is given, so this copy is enough.
        tinygltf::TextureInfo normal;
        normal.index = mat->normalTexture.index;
        normal.texCoord = mat->normalTexture.texCoord;
        out.normalTexture = textureSlot(c, normal, normal.index);
        if (out.normalTexture != 0) object.normalMapped = true;
    }
}

// The splitting of a model path into the folder its files are in and the
// texture-name prefix inside the data folder.
struct ModelPlace {
    char folder[pathCapacity];
    char textureFolder[pathCapacity];
    // Points into the path given to modelPlace, which must therefore outlive this struct.
    const char* fileName;
};

// With the data folder data/, the path data/models/car.glb gives the file name car.glb, the folder
// data/models/ and the texture folder models/: 12 characters up to the name, less the 5 of data/.
// For a path that does not start with the data folder the texture folder stays empty.
ModelPlace modelPlace(const Engine& e, const char* path) {
    ModelPlace p{};
    const char* slash = std::strrchr(path, '/');
    p.fileName = slash ? slash + 1 : path;
    int length = static_cast<int>(p.fileName - path);
    std::snprintf(p.folder, sizeof p.folder, "%.*s", length, path);
    if (!slash) std::snprintf(p.folder, sizeof p.folder, "./");
    size_t data = std::strlen(e.dataFolder);
    if (std::strncmp(path, e.dataFolder, data) == 0)
        std::snprintf(p.textureFolder, sizeof p.textureFolder, "%.*s", length - static_cast<int>(data),
                      path + data);
    return p;
}

}  // namespace

int buildGltfModel(Engine& e, cObject& object, const Model& model, const char* textureFolder,
                   const char* name, bool loadImages, const char** reason) {
    Refusal refusal;
    SurfaceList list;
    Builder builder(list, refusal);
    // The chain stops at the first failure, which has already recorded its reason, so the fail
    // below speaks only for computeNormals. That call takes the winding from the object and must
    // run before applyMaterial, which may set frontFace to cullingOff.
    if (checkRequiredExtensions(model, refusal) && checkMaterials(model, refusal) &&
        buildScene(model, builder, refusal) && !list.computeNormals(e, object))
        refusal.fail(refusedOutOfMemory);
    TextureContext textures{e, model, textureFolder, name, loadImages, {}};
    // Allocated before handOver, which releases the old mesh and after which nothing may refuse.
    // For a model without images grow(0) still returns a non-null pointer, so null always means a
    // failure.
    int16_t* slots = refusal.reason ? nullptr : textures.slots.grow(model.images.size());
    if (!refusal.reason && !slots) refusal.fail(refusedOutOfMemory);
    if (refusal.reason) {
        refusal.report(reason);
        return 0;
    }
    for (size_t i = 0; i < model.images.size(); ++i) slots[i] = -1;
    list.handOver(object);
    // Both counters run on from surface to surface, as the Builder's arrays cover them all. If
    // surface 0 has 4 vertices, vertex 0 of surface 1 is number 4, and its normal starts at
    // givenNormals[12].
    size_t vertex = 0, material = 0;
    for (int32_t s = 0; s < object.surfaceCount; ++s) {
        Surface& surface = object.surfaces[s];
        for (int32_t v = 0; v < surface.vertexCount; ++v, ++vertex)
            if (builder.given[vertex])
                std::memcpy(surface.normals + 3 * v, &builder.givenNormals[3 * vertex], 3 * sizeof(float));
        for (int32_t k = 0; k < surface.materialCount; ++k)
            applyMaterial(textures, object, surface.materials[k], builder.sources[material++]);
    }
    return 1;
}

int readGltfMemory(Engine& e, cObject& object, const uint8_t* data, size_t size, const char* folder,
                   const char* textureFolder, const char* name, bool loadImages, const char** reason) {
    // Lives until buildGltfModel returns, as the streams and embedded images are read straight
    // from it.
    Model model;
    const char* parseReason = nullptr;
    if (!parseGltfDocument(data, size, folder, &model, &parseReason)) {
        if (reason) *reason = parseReason;
        return 0;
    }
    return buildGltfModel(e, object, model, textureFolder, name, loadImages, reason);
}

int readGltfModel(Engine& e, cObject& object, const char* path, const char** reason) {
    unsigned char* data = nullptr;
    size_t size = 0;
    FileReadError read = readWholeFile(path, largestModelFile, &data, &size);
    if (read != FileReadError::none) {
        if (reason)
            *reason = read == FileReadError::outOfMemory ? refusedOutOfMemory
                      : read == FileReadError::tooLarge  ? "file larger than 2 GiB"
                      : read == FileReadError::readError ? refusedReadError
                                                         : refusedCannotOpen;
        return 0;
    }
    ModelPlace place = modelPlace(e, path);
    int result = readGltfMemory(e, object, data, size, place.folder, place.textureFolder, place.fileName,
                                true, reason);
    // Nothing refers to the file's bytes any more: the parsed model was destroyed when
    // readGltfMemory returned.
    delete[] data;
    return result;
}
