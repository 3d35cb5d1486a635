// The OBJ model reader; see reader_obj.h.
//
// The file is read in blocks of whole lines and scanned with a bounded
// cursor; each object becomes a surface as soon as it ends, so memory beyond
// the result is one block and the largest object's lists. A line is read
// only up to its own line feed: a line with fewer numbers than expected
// leaves the rest 0 and never takes numbers from the next line, and the rest
// of a long line is skipped, never read as a line of its own. CR before LF counts as a space.
// Numbers are read as "%f" and "%d" read them, with a fast exact path for plain decimals and strtof
// for the rest (exponents far out, long mantissas, hexadecimal, inf and nan).
#include "models/reader_obj.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

#include "core/data_files.h"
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

// strtof on a terminated copy of the token at p. Null when no number starts
// there, or when there is no memory for the copy of a long token: *noMemory
// is then set.
const char* slowFloat(const char* p, const char* end, float* value, bool* noMemory) {
    const char* stop = p;
    while (stop < end && *stop != '\0' && *stop != '\n' && !inlineSpace(*stop)) ++stop;
    size_t length = static_cast<size_t>(stop - p);
    char small[64];
    char* copy = length < sizeof small ? small : static_cast<char*>(std::malloc(length + 1));
    if (!copy) {
        *noMemory = true;
        return nullptr;
    }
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

constexpr double powersOf10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int largestExactPower = 22;
// Powers of ten beyond this go to strtof; counting stops there, so that no
// line is long enough to overflow the count.
constexpr int exponentBound = 100000;
constexpr uint64_t exactMantissaLimit = uint64_t{1} << 53;

// A number as "%f" reads it, after spaces; null when none starts there, or
// when memory runs out (*noMemory is then set).
//
// Fast path: a decimal mantissa below 2^53 and a power of ten up to 22 give
// the correctly rounded double with one multiplication or division (both
// operands are exact). Rounding that double to float gives the correctly
// rounded float unless it lies exactly halfway between two floats (low 29
// mantissa bits 1000...0); that case and everything else go to strtof.
const char* parseFloat(const char* p, const char* end, float* value, bool* noMemory) {
    p = skipSpaces(p, end);
    const char* s = p;
    bool negative = false;
    if (s < end && (*s == '+' || *s == '-')) negative = *s++ == '-';
    if (end - s >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        return slowFloat(p, end, value, noMemory);
    uint64_t mantissa = 0;
    int exponent = 0;
    bool exact = true;
    const char* digits = s;
    for (; s < end && isDigit(*s); ++s) {
        if (mantissa < exactMantissaLimit) {
            mantissa = mantissa * 10 + static_cast<unsigned>(*s - '0');
        } else if (exact) {  // digits past the mantissa must be zeros
            exact = *s == '0' && exponent < exponentBound;
            exponent += exact;
        }
    }
    bool any = s > digits;
    if (s < end && *s == '.') {
        digits = ++s;
        for (; s < end && isDigit(*s); ++s) {
            if (mantissa < exactMantissaLimit) {
                mantissa = mantissa * 10 + static_cast<unsigned>(*s - '0');
                exact = exact && exponent > -exponentBound;
                exponent -= exact;
            } else {
                exact = exact && *s == '0';
            }
        }
        any = any || s > digits;
    }
    if (!any) return slowFloat(p, end, value, noMemory);  // inf, nan or no number
    if (s < end && (*s == 'e' || *s == 'E')) {
        const char* e = s + 1;
        bool negativeExponent = false;
        if (e < end && (*e == '+' || *e == '-')) negativeExponent = *e++ == '-';
        if (e < end && isDigit(*e)) {
            int x = 0;
            for (; e < end && isDigit(*e); ++e) {
                if (x < exponentBound)
                    x = x * 10 + (*e - '0');
                else
                    exact = false;
            }
            exponent += negativeExponent ? -x : x;
            s = e;
        }
    }
    if (!exact || mantissa >= exactMantissaLimit || exponent < -largestExactPower ||
        exponent > largestExactPower)
        return slowFloat(p, end, value, noMemory);
    double d = static_cast<double>(mantissa);
    d = exponent < 0 ? d / powersOf10[-exponent] : d * powersOf10[exponent];
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    if ((bits & 0x1FFFFFFF) == 0x10000000) return slowFloat(p, end, value, noMemory);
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
    uint64_t v = 0;
    for (; p < end && isDigit(*p); ++p)
        if (v <= UINT32_MAX) v = v * 10 + static_cast<unsigned>(*p - '0');
    if (p == digits) return nullptr;
    if (v > uint64_t{INT32_MAX} + negative) {
        *value = negative ? INT64_MIN : INT64_MAX;
    } else {
        *value = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
    }
    return p;
}

// Past an integer whose value is not needed; p itself when none starts there.
const char* skipInt(const char* p, const char* end) {
    const char* s = p;
    if (s < end && (*s == '+' || *s == '-')) ++s;
    const char* digits = s;
    while (s < end && isDigit(*s)) ++s;
    return s == digits ? p : s;
}

struct Face {
    int32_t a, b, c;
};

// Reads whole lines, fed in any number of blocks, and builds a surface for
// each object as soon as it ends. The lists of the current object are then
// emptied and reused, so they only grow to the largest object.
class Reader {
public:
    explicit Reader(Refusal& refusal) : refusal_(refusal) {}

    // [p, end) holds whole lines; the last block may end without a line
    // feed. False, with the reason kept, when an index is out of range or
    // memory runs out.
    bool feed(const char* p, const char* end) {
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
        return true;
    }
    // Ends the last object.
    bool finish() { return finishObject(); }

    SurfaceList surfaces;

private:
    // After "v": a position, a texture coordinate or a line without effect.
    // Null when memory runs out.
    const char* vertex(const char* p, const char* end) {
        float* values = nullptr;
        int count = 0;
        if (p < end && *p == ' ') {
            values = positions_.grow(count = 3);
        } else if (p < end && *p == 't') {
            values = texCoords_.grow(count = 2);
            ++p;
        }
        if (count > 0) {
            bool noMemory = false;
            if (values) p = readFloats(p, end, values, count, &noMemory);
            if (!values || noMemory) {
                refusal_.fail(refusedOutOfMemory);
                return nullptr;
            }
        }
        return nextLine(p, end);
    }

    // Up to n numbers of the line; the ones not read are 0.
    static const char* readFloats(const char* p, const char* end, float* out, int n, bool* noMemory) {
        int k = 0;
        for (; k < n; ++k) {
            const char* after = parseFloat(p, end, &out[k], noMemory);
            if (!after) break;
            p = after;
        }
        for (; k < n; ++k) out[k] = 0.0f;
        return p;
    }

    // After "f": the vertex index of the first three corners; missing ones
    // are 0. Texture and normal indices (a/ta, a/ta/na, a//na) are passed
    // over. An index beyond int32 rejects the file. Null when the file is
    // rejected or memory runs out.
    const char* face(const char* p, const char* end) {
        int64_t corner[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            const char* after = parseInt(skipSpaces(p, end), end, &corner[k]);
            if (!after) break;
            p = after;
            for (int slash = 0; slash < 2 && p < end && *p == '/'; ++slash) p = skipInt(p + 1, end);
        }
        for (int64_t index : corner) {
            if (index < INT32_MIN || index > INT32_MAX) {
                refusal_.fail("face index beyond 32 bits");
                return nullptr;
            }
        }
        if (!faces_.push({static_cast<int32_t>(corner[0]), static_cast<int32_t>(corner[1]),
                          static_cast<int32_t>(corner[2])})) {
            refusal_.fail(refusedOutOfMemory);
            return nullptr;
        }
        return nextLine(p, end);
    }

    // Turns the current object into a surface with one plain material (black
    // diffuse, white ambient). Indices count vertices from the file's first,
    // so the object's first vertex is one more than the vertices read before
    // it. False when an index then falls outside the object's vertices or
    // above 65535, or memory runs out.
    bool finishObject() {
        size_t positionCount = positions_.size() / 3, texCoordCount = texCoords_.size() / 2;
        size_t faceCount = faces_.size();
        if (positionCount > INT32_MAX || texCoordCount > INT32_MAX || faceCount > INT32_MAX / 3)
            return refusal_.fail("object with more than 2^31 entries");
        Surface* s = surfaces.add();
        if (!s ||
            !allocateSurface(*s, static_cast<int32_t>(positionCount), static_cast<int32_t>(texCoordCount)))
            return refusal_.fail(refusedOutOfMemory);
        if (positionCount) std::memcpy(s->vertices, positions_.data(), 3 * positionCount * sizeof(float));
        if (texCoordCount) std::memcpy(s->texCoords, texCoords_.data(), 2 * texCoordCount * sizeof(float));
        s->materials = new (std::nothrow) Material[1];
        if (!s->materials) return refusal_.fail(refusedOutOfMemory);
        s->materialCount = 1;
        Material& m = s->materials[0];
        m.indices = new (std::nothrow) uint16_t[3 * faceCount];
        m.faceNormals = new (std::nothrow) float[3 * faceCount];
        if (!m.indices || !m.faceNormals) return refusal_.fail(refusedOutOfMemory);
        m.faceCount = static_cast<int32_t>(faceCount);
        int64_t base = static_cast<int64_t>(positionsBefore_) + 1;
        uint16_t* out = m.indices;
        for (const Face* f = faces_.data(); f < faces_.data() + faceCount; ++f) {
            for (int32_t index : {f->a, f->b, f->c}) {
                int64_t i = index - base;
                const char* fault = indexFault(index, i, positionCount);
                if (fault) return refusal_.fail(fault);
                *out++ = static_cast<uint16_t>(i);
            }
        }
        for (int k = 0; k < 3; ++k) {
            m.ambient[k] = 1.0f;
            m.diffuse[k] = 0.0f;
            m.specular[k] = 0.0f;
        }
        m.ambient[3] = m.diffuse[3] = m.specular[3] = 1.0f;
        positionsBefore_ += positionCount;
        positions_.clear();
        texCoords_.clear();
        faces_.clear();
        facesSeen_ = false;
        return true;
    }

    // Why the face index `index`, `i` within an object of `positionCount`
    // vertices, cannot be stored; null when it can.
    static const char* indexFault(int32_t index, int64_t i, size_t positionCount) {
        if (index == 0) return "face index 0";
        if (index < 0) return "negative face index";
        if (i < 0) return "face index before its object's first vertex";
        if (i >= static_cast<int64_t>(positionCount)) return "face index past its object's vertices";
        if (i > largestIndex) return "face index over 65535";
        return nullptr;
    }

    Refusal& refusal_;
    GrowArray<float> positions_;  // 3 per vertex of the current object
    GrowArray<float> texCoords_;  // 2 per pair
    GrowArray<Face> faces_;       // indices as written
    size_t positionsBefore_ = 0;  // vertices of the objects before the current one
    bool facesSeen_ = false;      // a face line since the current object began
};

// Gives the reader the file in blocks of whole lines; a line longer than the
// block makes the block grow. False, with the reason kept, when reading fails
// or the reader refuses.
bool feedFile(FILE* f, Reader& r, Refusal& refusal) {
    constexpr size_t blockBytes = 1 << 20;
    GrowArray<char> block;
    if (!block.grow(blockBytes)) return refusal.fail(refusedOutOfMemory);
    size_t kept = 0;  // bytes of an unfinished line at the start of the block
    for (;;) {
        if (kept == block.size() && !block.grow(block.size())) return refusal.fail(refusedOutOfMemory);
        char* data = block.data();
        size_t n = std::fread(data + kept, 1, block.size() - kept, f);
        if (n == 0) {
            if (std::ferror(f)) return refusal.fail(refusedReadError);
            return r.feed(data, data + kept);
        }
        size_t filled = kept + n, complete = filled;
        while (complete > kept && data[complete - 1] != '\n') --complete;
        if (complete == kept) {
            kept = filled;
            continue;
        }
        if (!r.feed(data, data + complete)) return false;
        kept = filled - complete;
        std::memmove(data, data + complete, kept);
    }
}

// Gives the object what the reader built; the normals are computed first, so
// that running out of memory there still leaves the object as it was.
int finishModel(Engine& e, cObject& object, Reader& r, Refusal& refusal) {
    if (!r.finish()) return 0;
    if (!r.surfaces.computeNormals(e, object)) {
        refusal.fail(refusedOutOfMemory);
        return 0;
    }
    r.surfaces.handOver(object);
    return 1;
}

}  // namespace

int readObjMemory(Engine& e, cObject& object, const char* text, size_t size, const char** reason) {
    Refusal refusal;
    Reader r(refusal);
    int result = r.feed(text, text + size) ? finishModel(e, object, r, refusal) : 0;
    refusal.report(reason);
    return result;
}

int readObjModel(Engine& e, cObject& object, const char* path, const char** reason) {
    Refusal refusal;
    FILE* f = isReadableFile(path) ? std::fopen(path, "rb") : nullptr;
    int result = 0;
    if (!f) {
        refusal.fail(refusedCannotOpen);
    } else {
        Reader r(refusal);
        bool fed = feedFile(f, r, refusal);
        std::fclose(f);
        result = fed ? finishModel(e, object, r, refusal) : 0;
    }
    refusal.report(reason);
    return result;
}
