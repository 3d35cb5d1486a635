// Mesh preparation; see mesh.h.
#include "models/mesh.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/engine.h"
#include "core/numbers.h"
#include "models/object.h"

namespace {

// Derives the data a mesh needs beyond its loaded vertices: face and vertex normals, a tangent
// frame for each triangle corner, and bounding boxes for surfaces and the object. Normals come
// first, because the tangent code reads them to choose its signs. The first computation allocates
// its counters and frames afresh, while the recomputation reuses a caller-held scratch buffer and
// the existing frames. Materials with an index outside their surface are left out of both normals
// and frames.
struct Vec3 {
    float x, y, z;
};

Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 scale(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
// A zero vector is returned unchanged, so degenerate triangles yield zero rather than a division
// by zero.
Vec3 normalised(Vec3 a) {
    float len = std::sqrt(dot(a, a));
    return len != 0 ? scale(a, 1.0f / len) : a;
}
Vec3 load3(const float* p) { return {p[0], p[1], p[2]}; }
void store3(float* p, Vec3 v) {
    p[0] = v.x;
    p[1] = v.y;
    p[2] = v.z;
}

// True when every index of the material addresses a vertex of the surface.
bool indicesValid(const Surface& s, const Material& m) {
    for (int i = 0; i < m.faceCount * 3; ++i)
        if (m.indices[i] >= s.vertexCount) return false;
    return true;
}

// The 8 corners of a box in the engine's corner order.
void setCorners(float box[8][3], const float lo[3], const float hi[3]) {
    // Corners 0 to 3 lie on the high z side, and corner i + 4 has the same x and y on the low
    // side. Corner 0 is (lo x, hi y, hi z) and corner 6 is (hi x, lo y, lo z).
    static const bool maxX[8] = {false, true, true, false, false, true, true, false};
    static const bool maxY[8] = {true, true, false, false, true, true, false, false};
    static const bool maxZ[8] = {true, true, true, true, false, false, false, false};
    for (int i = 0; i < 8; ++i) {
        box[i][0] = maxX[i] ? hi[0] : lo[0];
        box[i][1] = maxY[i] ? hi[1] : lo[1];
        box[i][2] = maxZ[i] ? hi[2] : lo[2];
    }
}

// Tangent and binormal at corner q of the triangle (p, q, r).
void cornerBasis(const cObject& o, const Surface& s, int p, int q, int r, float* tangent, float* binormal) {
    Vec3 e1 = sub(load3(s.vertices + 3 * p), load3(s.vertices + 3 * q));
    Vec3 e2 = sub(load3(s.vertices + 3 * r), load3(s.vertices + 3 * q));
    // Vertices beyond the texture coordinate array count as (0, 0).
    auto uv = [&](int i, int k) { return i < s.texCoordCount ? s.texCoords[2 * i + k] : 0.0f; };
    float du1 = uv(p, 0) - uv(q, 0), du2 = uv(r, 0) - uv(q, 0);
    float dv1 = uv(p, 1) - uv(q, 1), dv2 = uv(r, 1) - uv(q, 1);
    // Each combination cancels one texture coordinate: t has no change in v, b none in u. With e1
    // = (1,0,0), e2 = (0,1,0), du1 = dv2 = 1 and du2 = dv1 = 0, they are (1,0,0) and (0,-1,0)
    // before the sign changes below.
    Vec3 t = normalised(sub(scale(e1, dv2), scale(e2, dv1)));
    Vec3 b = normalised(sub(scale(e1, du2), scale(e2, du1)));
    t = scale(t, -1);
    if (o.frontFace == GL_CW) {
        t = scale(t, -1);
        b = scale(b, -1);
    }
    if (dot(load3(s.normals + 3 * q), cross(t, b)) < 0) {
        t = scale(t, -1);
        b = scale(b, -1);
    }
    store3(tangent, t);
    store3(binormal, b);
}

// Face and vertex normals of one surface; `uses` holds one zeroed counter
// per vertex.
void surfaceNormals(const cObject& o, Surface& s, int32_t* uses) {
    // Sums start at zero and run across all materials, so a vertex shared by two materials is
    // averaged over the faces of both.
    std::memset(s.normals, 0, sizeof(float) * 3 * s.vertexCount);
    for (int mi = 0; mi < s.materialCount; ++mi) {
        Material& m = s.materials[mi];
        if (!m.faceNormals || !indicesValid(s, m)) continue;
        for (int f = 0; f < m.faceCount; ++f) {
            const uint16_t* idx = m.indices + 3 * f;
            Vec3 a = load3(s.vertices + 3 * idx[0]);
            Vec3 n = normalised(
                cross(sub(load3(s.vertices + 3 * idx[1]), a), sub(load3(s.vertices + 3 * idx[2]), a)));
            // The cross product assumes counter-clockwise fronts; clockwise models need it
            // reversed.
            if (o.frontFace == GL_CW) n = scale(n, -1);
            store3(m.faceNormals + 3 * f, n);
            for (int k = 0; k < 3; ++k) {
                float* vn = s.normals + 3 * idx[k];
                vn[0] += n.x;
                vn[1] += n.y;
                vn[2] += n.z;
                ++uses[idx[k]];
            }
        }
    }
    // This is a plain average, not rescaled to unit length: faces (1,0,0) and (0,1,0) give
    // (0.5,0.5,0). Vertices without a counted face keep a zero normal, and the test avoids
    // dividing by zero.
    for (int v = 0; v < s.vertexCount; ++v)
        if (uses[v] > 0) store3(s.normals + 3 * v, scale(load3(s.normals + 3 * v), 1.0f / uses[v]));
}

void freeTangentFrames(Material& m) {
    delete[] m.tangents;
    delete[] m.binormals;
    // Nulling the pointers makes a second call harmless, which tangentSpace relies on when it
    // frees before and after its checks.
    m.tangents = m.binormals = nullptr;
}

// Tangent frames of every material. With `reuse`, frames that exist are
// rewritten in place (a material's face count never changes after loading,
// and these are the only allocations of its frames); otherwise they are
// made afresh.
void tangentSpace(const Engine& e, cObject& o, bool reuse) {
    if (!e.normalMaps || !o.normalMapped) return;
    for (int si = 0; si < o.surfaceCount; ++si) {
        Surface& s = o.surfaces[si];
        for (int mi = 0; mi < s.materialCount; ++mi) {
            Material& m = s.materials[mi];
            const bool keep = reuse && m.tangents && m.binormals;
            if (!keep) freeTangentFrames(m);
            // Frames are dropped here even when reuse was asked for, so none remain for a material
            // that cannot be computed.
            if (m.faceCount <= 0 || !s.normals || !indicesValid(s, m)) {
                freeTangentFrames(m);
                continue;
            }
            if (!keep) {
                // Nine floats per face: three corners of three components, stored per corner
                // rather than per vertex.
                m.tangents = new (std::nothrow) float[9 * static_cast<size_t>(m.faceCount)];
                m.binormals = new (std::nothrow) float[9 * static_cast<size_t>(m.faceCount)];
                if (!m.tangents || !m.binormals) {
                    freeTangentFrames(m);
                    continue;
                }
            }
            for (int f = 0; f < m.faceCount; ++f) {
                const uint16_t* idx = m.indices + 3 * f;
                float* t = m.tangents + 9 * f;
                float* b = m.binormals + 9 * f;
                // cornerBasis works on its middle argument, so the indices rotate and each result
                // goes to that corner's offset: idx[1] at 3, idx[2] at 6, idx[0] at 0.
                cornerBasis(o, s, idx[0], idx[1], idx[2], t + 3, b + 3);
                cornerBasis(o, s, idx[1], idx[2], idx[0], t + 6, b + 6);
                cornerBasis(o, s, idx[2], idx[0], idx[1], t, b);
            }
        }
    }
}

}  // namespace

bool computeNormals(const Engine& e, cObject& o) {
    bool complete = true;
    for (int si = 0; si < o.surfaceCount; ++si) {
        Surface& s = o.surfaces[si];
        // The trailing parentheses zero the counters, as surfaceNormals requires.
        int32_t* uses = new (std::nothrow) int32_t[s.vertexCount > 0 ? s.vertexCount : 1]();
        if (!uses) complete = false;
        if (uses && s.normals) surfaceNormals(o, s, uses);
        delete[] uses;
    }
    // Must follow the loop, since the frames take their signs from the new normals. The result
    // reports only the counters; a material whose frames could not be allocated is left with null
    // pointers.
    tangentSpace(e, o, false);
    return complete;
}

bool recomputeNormals(const Engine& e, cObject& o, NormalScratch& scratch) {
    bool complete = true;
    for (int si = 0; si < o.surfaceCount; ++si) {
        Surface& s = o.surfaces[si];
        if (!s.normals || s.vertexCount <= 0) continue;
        if (s.vertexCount > scratch.capacity) {
            // Allocated before the old buffer is released, so on failure the scratch still serves
            // smaller surfaces and this one keeps its previous normals.
            auto* grown = new (std::nothrow) int32_t[s.vertexCount];
            if (!grown) {
                complete = false;
                continue;
            }
            delete[] scratch.uses;
            scratch.uses = grown;
            scratch.capacity = s.vertexCount;
        }
        // The buffer holds counts from the previous surface or call, so the part used here is
        // cleared each time.
        std::memset(scratch.uses, 0, sizeof(int32_t) * s.vertexCount);
        surfaceNormals(o, s, scratch.uses);
    }
    tangentSpace(e, o, true);
    return complete;
}

void releaseNormalScratch(NormalScratch& scratch) {
    delete[] scratch.uses;
    scratch.uses = nullptr;
    scratch.capacity = 0;
}

void computeBounds(cObject& o) {
    // The limits start inverted, so the first vertex within range replaces both.
    float objLo[3] = {65535.0f, 65535.0f, 65535.0f}, objHi[3] = {-65535.0f, -65535.0f, -65535.0f};
    for (int si = 0; si < o.surfaceCount; ++si) {
        Surface& s = o.surfaces[si];
        float lo[3] = {65535.0f, 65535.0f, 65535.0f}, hi[3] = {-65535.0f, -65535.0f, -65535.0f};
        for (int v = 0; v < s.vertexCount; ++v)
            for (int a = 0; a < 3; ++a) {
                // Boxes are built from whole-number coordinates; a vertex's fraction is not kept.
                float c = static_cast<float>(truncToInt(s.vertices[3 * v + a]));
                if (c < lo[a]) lo[a] = c;
                if (c > hi[a]) hi[a] = c;
            }
        setCorners(s.localBox, lo, hi);
        s.emptyBox = s.vertexCount <= 0 || !s.vertices;
        if (s.emptyBox) continue;
        for (int a = 0; a < 3; ++a) {
            if (lo[a] < objLo[a]) objLo[a] = lo[a];
            if (hi[a] > objHi[a]) objHi[a] = hi[a];
        }
    }
    setCorners(o.localBox, objLo, objHi);
    // When no surface contributed, the limits still hold 65535 and -65535, which marks the
    // object's box empty.
    o.emptyBox = objLo[0] > objHi[0];
}

void computeTangentSpace(const Engine& e, cObject& o) { tangentSpace(e, o, false); }
