// The OBJ model reader; see reader_obj.h.
//
// The whole file is read into memory and scanned line by line with a bounded
// cursor. A line is read only up to its own line feed: a line with fewer
// numbers than expected leaves the rest 0 and never takes numbers from the
// next line, and the rest of a long line is skipped, never read as a line of
// its own. CR before LF counts as a space. Numbers are read as "%f" and "%d"
// read them, with a fast exact path for plain decimals and strtof for the
// rest (exponents far out, long mantissas, hexadecimal, inf and nan).
#include "models/reader_obj.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

#include "models/mesh.h"
#include "models/object.h"
#include "models/reader_common.h"

namespace {

constexpr int64_t largestIndex = 65535;  // indices are stored as uint16

bool inlineSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

const char* skipSpaces(const char* p, const char* end) {
    while (p < end && inlineSpace(*p)) ++p;
    return p;
}

// The start of the next line.
const char* nextLine(const char* p, const char* end) {
    const void* feed = std::memchr(p, '\n', static_cast<size_t>(end - p));
    return feed ? static_cast<const char*>(feed) + 1 : end;
}

// strtof on a terminated copy of the token at p.
const char* slowFloat(const char* p, const char* end, float* value) {
    const char* stop = p;
    while (stop < end && *stop != '\0' && *stop != '\n' && !inlineSpace(*stop)) ++stop;
    size_t length = static_cast<size_t>(stop - p);
    char small[64];
    char* copy = length < sizeof small ? small : static_cast<char*>(std::malloc(length + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, p, length);
    copy[length] = '\0';
    char* after = nullptr;
    float v = std::strtof(copy, &after);
    size_t used = static_cast<size_t>(after - copy);
    if (copy != small) std::free(copy);
    if (used == 0) return nullptr;
    *value = v;
    return p + used;
}

constexpr double powersOf10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int largestExactPower = 22;
constexpr uint64_t exactMantissaLimit = uint64_t{1} << 53;

// A number as "%f" reads it, after spaces; null when none starts there.
//
// Fast path: a decimal mantissa below 2^53 and a power of ten up to 22 give
// the correctly rounded double with one multiplication or division (both
// operands are exact). Rounding that double to float gives the correctly
// rounded float unless it lies exactly halfway between two floats (low 29
// mantissa bits 1000...0); that case and everything else go to strtof.
const char* parseFloat(const char* p, const char* end, float* value) {
    p = skipSpaces(p, end);
    const char* s = p;
    bool negative = false;
    if (s < end && (*s == '+' || *s == '-')) negative = *s++ == '-';
    if (end - s >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        return slowFloat(p, end, value);
    uint64_t mantissa = 0;
    int exponent = 0;
    bool exact = true;
    const char* digits = s;
    for (; s < end && isDigit(*s); ++s) {
        if (mantissa < exactMantissaLimit) {
            mantissa = mantissa * 10 + static_cast<unsigned>(*s - '0');
        } else {
            ++exponent;
            exact = exact && *s == '0';
        }
    }
    bool any = s > digits;
    if (s < end && *s == '.') {
        digits = ++s;
        for (; s < end && isDigit(*s); ++s) {
            if (mantissa < exactMantissaLimit) {
                mantissa = mantissa * 10 + static_cast<unsigned>(*s - '0');
                --exponent;
            } else {
                exact = exact && *s == '0';
            }
        }
        any = any || s > digits;
    }
    if (!any) return slowFloat(p, end, value);  // inf, nan or no number
    if (s < end && (*s == 'e' || *s == 'E')) {
        const char* e = s + 1;
        bool negativeExponent = false;
        if (e < end && (*e == '+' || *e == '-')) negativeExponent = *e++ == '-';
        if (e < end && isDigit(*e)) {
            int x = 0;
            for (; e < end && isDigit(*e); ++e)
                if (x < 100000) x = x * 10 + (*e - '0');
            exponent += negativeExponent ? -x : x;
            s = e;
        }
    }
    if (!exact || mantissa >= exactMantissaLimit || exponent < -largestExactPower ||
        exponent > largestExactPower)
        return slowFloat(p, end, value);
    double d = static_cast<double>(mantissa);
    d = exponent < 0 ? d / powersOf10[-exponent] : d * powersOf10[exponent];
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    if ((bits & 0x1FFFFFFF) == 0x10000000) return slowFloat(p, end, value);
    float f = static_cast<float>(d);
    *value = negative ? -f : f;
    return s;
}

// An integer as "%d" reads it (no leading spaces); null when none starts
// there. Values beyond int32 come back as INT64_MAX or INT64_MIN.
const char* parseInt(const char* p, const char* end, int64_t* value) {
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    const char* digits = p;
    int64_t v = 0;
    for (; p < end && isDigit(*p); ++p)
        if (v <= INT32_MAX) v = v * 10 + (*p - '0');
    if (p == digits) return nullptr;
    if (negative) v = -v;
    *value = v > INT32_MAX ? INT64_MAX : v < INT32_MIN ? INT64_MIN : v;
    return p;
}

struct Face {
    int32_t a, b, c;
};

// One finished object: ranges in the parser's lists.
struct ObjObject {
    size_t firstPosition, positionCount;
    size_t firstTexCoord, texCoordCount;
    size_t firstFace, faceCount;
};

class Parser {
public:
    // False when an index is out of range or memory runs out.
    bool parse(const char* p, const char* end) {
        while (p < end) {
            switch (*p++) {
                case '\n':
                    break;
                case 'f':
                    p = face(p, end);
                    if (!p) return false;
                    facesSeen_ = true;
                    break;
                case 'v':
                    if (facesSeen_ && !finishObject()) return false;
                    p = vertex(p, end);
                    if (!p) return false;
                    break;
                default:
                    p = nextLine(p, end);
                    break;
            }
        }
        return finishObject();
    }

    GrowArray<float> positions;  // 3 per vertex
    GrowArray<float> texCoords;  // 2 per pair
    GrowArray<Face> faces;       // zero-based within their object once it is finished
    GrowArray<ObjObject> objects;

private:
    // After "v": a position, a texture coordinate or a line without effect.
    const char* vertex(const char* p, const char* end) {
        if (p < end && *p == ' ') {
            float* xyz = positions.grow(3);
            if (!xyz) return nullptr;
            p = readFloats(p, end, xyz, 3);
        } else if (p < end && *p == 't') {
            float* uv = texCoords.grow(2);
            if (!uv) return nullptr;
            p = readFloats(p + 1, end, uv, 2);
        }
        return nextLine(p, end);
    }

    // Up to n numbers of the line; the ones not read are 0.
    static const char* readFloats(const char* p, const char* end, float* out, int n) {
        int k = 0;
        for (; k < n; ++k) {
            const char* after = parseFloat(p, end, &out[k]);
            if (!after) break;
            p = after;
        }
        for (; k < n; ++k) out[k] = 0.0f;
        return p;
    }

    // After "f": the vertex index of the first three corners; missing ones
    // are 0. An index beyond int32 rejects the file.
    const char* face(const char* p, const char* end) {
        int64_t corner[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            const char* after = parseInt(skipSpaces(p, end), end, &corner[k]);
            if (!after) break;
            p = after;
            int64_t unused;
            for (int slash = 0; slash < 2 && p < end && *p == '/'; ++slash) {
                after = parseInt(++p, end, &unused);
                if (after) p = after;
            }
        }
        for (int64_t index : corner)
            if (index < INT32_MIN || index > INT32_MAX) return nullptr;
        if (!faces.push({static_cast<int32_t>(corner[0]), static_cast<int32_t>(corner[1]),
                         static_cast<int32_t>(corner[2])}))
            return nullptr;
        return nextLine(p, end);
    }

    // Closes the current object. Its indices become zero-based within it:
    // indices count vertices from the file's first, so the object's first
    // vertex is one more than the vertices read before it. False when an
    // index then falls outside the object's vertices or above 65535.
    bool finishObject() {
        ObjObject o{positionStart_, positions.size() / 3 - positionStart_,
                    texCoordStart_, texCoords.size() / 2 - texCoordStart_,
                    faceStart_,     faces.size() - faceStart_};
        int64_t base = static_cast<int64_t>(o.firstPosition) + 1;
        int64_t limit = static_cast<int64_t>(o.positionCount) - 1;
        if (limit > largestIndex) limit = largestIndex;
        for (size_t f = o.firstFace; f < faces.size(); ++f) {
            for (int32_t* index : {&faces[f].a, &faces[f].b, &faces[f].c}) {
                int64_t i = *index - base;
                if (i < 0 || i > limit) return false;
                *index = static_cast<int32_t>(i);
            }
        }
        if (!objects.push(o)) return false;
        positionStart_ = positions.size() / 3;
        texCoordStart_ = texCoords.size() / 2;
        faceStart_ = faces.size();
        facesSeen_ = false;
        return true;
    }

    size_t positionStart_ = 0, texCoordStart_ = 0, faceStart_ = 0;
    bool facesSeen_ = false;  // a face line since the current object began
};

// One surface with one plain material: black diffuse, white ambient.
bool buildSurface(const Parser& p, const ObjObject& o, Surface& s) {
    if (!allocateSurface(s, static_cast<int32_t>(o.positionCount),
                         static_cast<int32_t>(o.texCoordCount)))
        return false;
    if (o.positionCount)
        std::memcpy(s.vertices, p.positions.data() + 3 * o.firstPosition,
                    3 * o.positionCount * sizeof(float));
    if (o.texCoordCount)
        std::memcpy(s.texCoords, p.texCoords.data() + 2 * o.firstTexCoord,
                    2 * o.texCoordCount * sizeof(float));
    s.materials = new (std::nothrow) Material[1];
    if (!s.materials) return false;
    s.materialCount = 1;
    Material& m = s.materials[0];
    m.indices = new (std::nothrow) uint16_t[3 * o.faceCount];
    m.faceNormals = new (std::nothrow) float[3 * o.faceCount];
    if (!m.indices || !m.faceNormals) return false;
    m.faceCount = static_cast<int32_t>(o.faceCount);
    const Face* face = p.faces.data() + o.firstFace;
    for (size_t f = 0; f < o.faceCount; ++f, ++face) {
        m.indices[3 * f] = static_cast<uint16_t>(face->a);
        m.indices[3 * f + 1] = static_cast<uint16_t>(face->b);
        m.indices[3 * f + 2] = static_cast<uint16_t>(face->c);
    }
    for (int k = 0; k < 3; ++k) {
        m.ambient[k] = 1.0f;
        m.diffuse[k] = 0.0f;
        m.specular[k] = 0.0f;
    }
    m.ambient[3] = m.diffuse[3] = m.specular[3] = 1.0f;
    return true;
}

}  // namespace

int readObjMemory(Engine& e, cObject& object, const char* text, size_t size) {
    Parser p;
    if (!p.parse(text, text + size) || p.objects.size() > INT32_MAX) return 0;
    for (size_t i = 0; i < p.objects.size(); ++i) {
        const ObjObject& o = p.objects[i];
        if (o.positionCount > INT32_MAX || o.texCoordCount > INT32_MAX || o.faceCount > INT32_MAX)
            return 0;
    }
    int32_t count = static_cast<int32_t>(p.objects.size());
    Surface* surfaces = new (std::nothrow) Surface[p.objects.size()];
    if (!surfaces) return 0;
    for (int32_t i = 0; i < count; ++i)
        if (!buildSurface(p, p.objects[static_cast<size_t>(i)], surfaces[i])) {
            freeSurfaces(surfaces, count);
            return 0;
        }
    installSurfaces(object, surfaces, count);
    computeNormals(e, object);
    return 1;
}

int readObjModel(Engine& e, cObject& object, const char* path) {
    FileBytes file;
    if (!readFileBytes(path, &file)) return 0;
    int result = readObjMemory(e, object, reinterpret_cast<const char*>(file.data), file.size);
    freeFileBytes(file);
    return result;
}
