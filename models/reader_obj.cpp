// The OBJ model reader; see reader_obj.h.
//
// The file is read in blocks of whole lines and scanned with a bounded
// cursor. Positions and texture pairs are kept for the whole file, since a
// face may name any vertex read before it; each object becomes a surface as
// soon as it ends, and its face lists are then emptied and reused. A line is
// read only up to its own line feed: a line with fewer numbers than expected
// leaves the rest 0 and never takes numbers from the next line, and the rest
// of a long line is skipped, never read as a line of its own. CR before LF counts as a space.
// Numbers are read as "%f" and "%d" read them, with a fast exact path for plain decimals and strtof
// for the rest (exponents far out, long mantissas, hexadecimal, inf and nan).
//
// Surface vertices: vertex k of an object is first surface vertex k, with the
// texture pair of the first corner that uses it (or, with no texture index,
// the object's pair k). A later corner that pairs it with another texture
// index gets a copy appended to the surface, found again through a hash table
// of (position, texture) pairs; so does a vertex of an earlier object.
#include "models/reader_obj.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

#include "core/data_files.h"
#include "core/engine.h"
#include "core/texture_slot.h"
#include "models/material_textures.h"
#include "models/mesh.h"
#include "models/object.h"
#include "models/reader_common.h"

namespace {

constexpr int64_t largestIndex = 65535;  // indices are stored as uint16

bool inlineSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// Scanning functions with `LineEnded` set are given a text that ends in a
// line feed: a run of digits or spaces stops there at the latest, so they
// scan it without checking for the end of the text.
template <bool LineEnded = false>
const char* skipSpaces(const char* p, const char* end) {
    while ((LineEnded || p < end) && inlineSpace(*p)) ++p;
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

// A mantissa up to 2^24 and a power of ten up to 10 are exact floats, and a
// float division rounds correctly: their quotient is the float strtof gives.
constexpr float floatPowersOf10[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
constexpr int largestExactFloatPower = 10;
constexpr uint64_t exactFloatMantissa = uint64_t{1} << 24;

// A plain decimal at s (after its sign): at most 19 digits (so that the
// mantissa cannot overflow) and a point, with no exponent, and followed by
// nothing that could continue a number. Its end when *value is set; s when
// it is plain but lies exactly halfway between two floats (see below); null
// when it is not plain. The digits before the point are usually fewer than
// those after it.
template <bool LineEnded>
const char* plainFloat(const char* s, const char* end, bool negative, float* value) {
    uint64_t mantissa = 0;
    const char* t = s;
    for (; (LineEnded || t < end) && isDigit(*t); ++t)
        mantissa = mantissa * 10 + static_cast<unsigned>(*t - '0');
    const char* point = t;
    if ((LineEnded || t < end) && *t == '.') {
        for (++t; (LineEnded || t < end) && isDigit(*t); ++t)
            mantissa = mantissa * 10 + static_cast<unsigned>(*t - '0');
    }
    ptrdiff_t fractionCount = t > point ? t - point - 1 : 0;
    ptrdiff_t digitCount = (point - s) + fractionCount;
    if (digitCount == 0 || digitCount > 19 || mantissa >= exactMantissaLimit) return nullptr;
    if ((LineEnded || t < end) && ((*t | 0x20) == 'e' || (*t | 0x20) == 'x')) return nullptr;
    if (mantissa <= exactFloatMantissa && fractionCount <= largestExactFloatPower) {
        float f = static_cast<float>(mantissa) / floatPowersOf10[fractionCount];
        *value = negative ? -f : f;
        return t;
    }
    double d = static_cast<double>(mantissa) / powersOf10[fractionCount];
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    if ((bits & 0x1FFFFFFF) == 0x10000000) return s;
    float f = static_cast<float>(d);
    *value = negative ? -f : f;
    return t;
}

// A number as "%f" reads it, after spaces; null when none starts there, or
// when memory runs out (*noMemory is then set).
//
// Most numbers are plain decimals of a few digits ("-12.250000"): they are
// read first, in one pass over their digits. One with more digits, an
// exponent, or followed by what could continue a number is read again by
// the general path.
//
// Fast path: a decimal mantissa below 2^53 and a power of ten up to 22 give
// the correctly rounded double with one multiplication or division (both
// operands are exact). Rounding that double to float gives the correctly
// rounded float unless it lies exactly halfway between two floats (low 29
// mantissa bits 1000...0); that case and everything else go to strtof.
template <bool LineEnded = false>
const char* parseFloat(const char* p, const char* end, float* value, bool* noMemory) {
    p = skipSpaces<LineEnded>(p, end);
    const char* s = p;
    bool negative = false;
    if (s < end && (*s == '+' || *s == '-')) negative = *s++ == '-';
    if (const char* after = plainFloat<LineEnded>(s, end, negative, value)) {
        return after != s ? after : slowFloat(p, end, value, noMemory);
    }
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
// there. Values beyond int32 come back as INT64_MAX or INT64_MIN. Inlined
// into the face loop: a call cost as much as the digits of an index.
template <bool LineEnded = false>
[[gnu::always_inline]] inline const char* parseInt(const char* p, const char* end, int64_t* value) {
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    const char* digits = p;
    uint64_t v = 0;
    for (; (LineEnded || p < end) && isDigit(*p); ++p) v = v * 10 + static_cast<unsigned>(*p - '0');
    if (p == digits) return nullptr;
    if (p - digits > 10) {  // may have overflowed: read again, stopping above int32
        v = 0;
        for (const char* d = digits; d < p; ++d)
            if (v <= UINT32_MAX) v = v * 10 + static_cast<unsigned>(*d - '0');
    }
    if (v > uint64_t{INT32_MAX} + negative) {
        *value = negative ? INT64_MIN : INT64_MAX;
    } else {
        *value = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
    }
    return p;
}

// Past an integer whose value is not needed; p itself when none starts there.
template <bool LineEnded = false>
const char* skipInt(const char* p, const char* end) {
    const char* s = p;
    if (s < end && (*s == '+' || *s == '-')) ++s;
    const char* digits = s;
    while ((LineEnded || s < end) && isDigit(*s)) ++s;
    return s == digits ? p : s;
}

// The rest of the line from p with surrounding spaces removed, copied into
// out (cut to capacity - 1 characters); the start of the next line returned.
const char* restOfLine(const char* p, const char* end, char* out, size_t capacity) {
    p = skipSpaces(p, end);
    size_t left = p < end ? static_cast<size_t>(end - p) : 0;
    const char* stop = static_cast<const char*>(std::memchr(p, '\n', left));
    const char* next = stop ? stop + 1 : end;
    if (!stop) stop = end;
    while (stop > p && (inlineSpace(stop[-1]) || stop[-1] == '\0')) --stop;
    size_t length = static_cast<size_t>(stop - p);
    if (length >= capacity) length = capacity - 1;
    std::memcpy(out, p, length);
    out[length] = '\0';
    return next;
}

// True when [p, end) starts with `word` followed by a space or tab, or (when
// `bare`) by the end of the line.
bool startsWord(const char* p, const char* end, const char* word, bool bare = false) {
    size_t n = std::strlen(word);
    if (static_cast<size_t>(end - p) < n || std::memcmp(p, word, n) != 0) return false;
    if (p + n == end) return bare;
    char after = p[n];
    return after == ' ' || after == '\t' || (bare && (after == '\r' || after == '\n'));
}

constexpr size_t materialNameCapacity = 80;

// A material of a library: the start values are those of a 3DS material
// (white diffuse, black ambient and specular, opaque).
struct LibraryMaterial {
    char name[materialNameCapacity] = {};
    char texture[sizeof(TextureSlot::name)] = {};  // map_Kd as written; empty when none
    float ambient[3] = {0, 0, 0};
    float diffuse[3] = {1, 1, 1};
    float specular[3] = {0, 0, 0};
    float shininess = 0;
    float opacity = 1;
};

// A face corner. Positive indices are as written: their numbering is decided
// when the object ends. A relative (negative) index is turned into the
// file-wide one at once, and stored negated. A texture index of 0 means none
// was given.
struct Corner {
    int32_t position, texture;
};

// Triangles from `firstTriangle` on use library material `entry` (-1: the
// plain material).
struct Run {
    int32_t entry;
    size_t firstTriangle;
};

// A textured library material used by material `material` of surface `surface`.
struct TextureUse {
    int32_t surface, material, entry;
};

// A surface vertex split off for a (position, texture) pair.
struct Split {
    uint32_t position;  // file-wide, zero-based
    int32_t texture;    // file-wide, zero-based; -1 the position's own pair
    int32_t slot;       // surface vertex
    uint32_t object;    // the object that made it; an entry of another is empty
};

// How the positive indices of one object count: zero-based file-wide index =
// index + offset. Indices beyond `limit` (file-wide, zero-based) name nothing.
struct Numbering {
    int64_t offset;
    int64_t limit;
};

// Decides the numbering of one kind of index over an object that owns `count`
// entries after `before` of earlier objects, from the smallest and largest
// positive index written (largest 0: none): its own entries counted
// file-wide, else 1 to `count` within the object, else file-wide.
Numbering decideNumbering(int64_t smallest, int64_t largest, int64_t before, int64_t count) {
    int64_t total = before + count;
    if (largest == 0 || (smallest > before && largest <= total)) return {-1, total};
    if (largest <= count) return {before - 1, total};
    return {-1, total};
}

// The largest surface vertex index a material can hold.
constexpr int64_t largestSlot = largestIndex;

// Reads whole lines, fed in any number of blocks, and builds a surface for
// each object as soon as it ends.
class Reader {
public:
    // Libraries named by "mtllib" are looked up in `libraryFolder` (ending in "/").
    Reader(Refusal& refusal, const char* libraryFolder) : refusal_(refusal), libraryFolder_(libraryFolder) {}

    // [p, end) holds whole lines; the last block may end without a line
    // feed. False, with the reason kept, when an index is out of range or
    // memory runs out.
    bool feed(const char* p, const char* end) {
        const char* lastLine = end;
        while (lastLine > p && lastLine[-1] != '\n') --lastLine;
        return feedLines<true>(p, lastLine) && feedLines<false>(lastLine, end);
    }
    // Ends the last object.
    bool finish() { return finishObject(); }

    // Loads the textures of the library materials the surfaces use; the
    // object holds the surfaces by now. Names are cut at their extension for
    // the bank's search, which then also tries them as written.
    void loadTextures(Engine& e, cObject& object) const {
        for (const TextureUse* u = textureUses_.data(); u < textureUses_.data() + textureUses_.size(); ++u) {
            const char* written = library_[static_cast<size_t>(u->entry)].texture;
            char name[sizeof(TextureSlot::name)];
            std::snprintf(name, sizeof name, "%s", written);
            char* dot = std::strrchr(name, '.');
            if (dot && !std::strchr(dot, '/') && !std::strchr(dot, '\\')) *dot = '\0';
            if (name[0]) loadMaterialTextures(e, object, u->surface, u->material, name, written);
        }
    }

    SurfaceList surfaces;

private:
    // Lines of [p, end), which ends in a line feed when `LineEnded` is set.
    template <bool LineEnded>
    bool feedLines(const char* p, const char* end) {
        while (p < end) {
            switch (*p++) {
                case '\n':
                    break;
                case 'f':
                    p = face<LineEnded>(p, end);
                    if (!p) return false;
                    facesSeen_ = true;
                    break;
                case 'v':
                    if (facesSeen_ && !finishObject()) return false;
                    p = vertex<LineEnded>(p, end);
                    if (!p) return false;
                    break;
                case 'u':
                    p = startsWord(p, end, "semtl", true) ? useMaterial(p + 5, end) : nextLine(p, end);
                    if (!p) return false;
                    break;
                case 'm':
                    p = startsWord(p, end, "tllib") ? readLibraries(p + 5, end) : nextLine(p, end);
                    if (!p) return false;
                    break;
                default:
                    p = nextLine(p, end);
                    break;
            }
        }
        return true;
    }

    // After "v": a position, a texture coordinate or a line without effect.
    // Null when memory runs out.
    template <bool LineEnded>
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
            if (values) p = readFloats<LineEnded>(p, end, values, count, &noMemory);
            if (!values || noMemory) {
                refusal_.fail(refusedOutOfMemory);
                return nullptr;
            }
        }
        return nextLine(p, end);
    }

    // Up to n numbers of the line; the ones not read are 0.
    template <bool LineEnded = false>
    static const char* readFloats(const char* p, const char* end, float* out, int n, bool* noMemory) {
        int k = 0;
        for (; k < n; ++k) {
            const char* after = parseFloat<LineEnded>(p, end, &out[k], noMemory);
            if (!after) break;
            p = after;
        }
        for (; k < n; ++k) out[k] = 0.0f;
        return p;
    }

    // A relative index as the file-wide one, negated; 0 when it reaches
    // before the first of the `total` entries read so far.
    static int64_t relative(int64_t index, size_t total) {
        int64_t fileWide = static_cast<int64_t>(total) + 1 + index;
        return fileWide > 0 ? -fileWide : 0;
    }

    // After "f": the corners of a polygon (a, a/ta, a/ta/na or a//na each),
    // fanned into triangles 1-2-3, 1-3-4, ... Fewer than three corners read
    // as a missing index 0. An index beyond int32 rejects the file. Null when
    // the file is rejected or memory runs out.
    template <bool LineEnded>
    const char* face(const char* p, const char* end) {
        Corner first{0, 0}, previous{0, 0};
        int cornerCount = 0;
        for (;;) {
            int64_t position = 0, texture = 0;
            const char* after = parseInt<LineEnded>(skipSpaces<LineEnded>(p, end), end, &position);
            if (!after) break;
            p = after;
            if (p < end && *p == '/') {
                after = parseInt<LineEnded>(p + 1, end, &texture);
                p = after ? after : p + 1;
                if (p < end && *p == '/') p = skipInt<LineEnded>(p + 1, end);
            }
            if (position < INT32_MIN || position > INT32_MAX || texture < INT32_MIN || texture > INT32_MAX) {
                refusal_.fail("face index beyond 32 bits");
                return nullptr;
            }
            if (position < 0) {
                position = relative(position, positions_.size() / 3);
                if (position == 0) {
                    refusal_.fail("relative face index before the first vertex");
                    return nullptr;
                }
            }
            if (texture < 0) texture = relative(texture, texCoords_.size() / 2);
            Corner c{static_cast<int32_t>(position), static_cast<int32_t>(texture)};
            noteCorner(c);
            if (cornerCount >= 2 && !addTriangle(first, previous, c)) return nullptr;
            if (cornerCount == 0) first = c;
            previous = c;
            ++cornerCount;
        }
        if (cornerCount < 3) {
            Corner missing{0, 0};
            noteCorner(missing);
            if (!addTriangle(first, cornerCount == 2 ? previous : missing, missing)) return nullptr;
        }
        return nextLine(p, end);
    }

    // Keeps what the end of the object checks of its corners.
    void noteCorner(Corner c) {
        if (c.position > 0) {
            if (c.position < smallestPosition_) smallestPosition_ = c.position;
            if (c.position > largestPosition_) largestPosition_ = c.position;
        } else if (c.position == 0) {
            zeroPosition_ = true;
        }
        if (c.texture > 0) {
            if (c.texture < smallestTexture_) smallestTexture_ = c.texture;
            if (c.texture > largestTexture_) largestTexture_ = c.texture;
        }
    }

    bool addTriangle(Corner a, Corner b, Corner c) {
        size_t triangles = corners_.size() / 3;
        if (runs_.size() == 0 && !runs_.push({currentEntry_, triangles}))
            return refusal_.fail(refusedOutOfMemory);
        Corner* out = corners_.grow(3);
        if (!out) return refusal_.fail(refusedOutOfMemory);
        out[0] = a;
        out[1] = b;
        out[2] = c;
        return true;
    }

    // After "usemtl": the named library material (or the plain one when the
    // name is not in a library) for the faces that follow. Null when memory
    // runs out.
    const char* useMaterial(const char* p, const char* end) {
        char name[materialNameCapacity];
        p = restOfLine(p, end, name, sizeof name);
        currentEntry_ = -1;
        for (size_t i = 0; i < library_.size(); ++i) {
            if (std::strcmp(library_[i].name, name) == 0) {
                currentEntry_ = static_cast<int32_t>(i);
                break;
            }
        }
        if (runs_.size() == 0 || runs_.back().entry == currentEntry_) return p;
        size_t triangles = corners_.size() / 3;
        if (runs_.back().firstTriangle == triangles) {
            runs_.back().entry = currentEntry_;
        } else if (!runs_.push({currentEntry_, triangles})) {
            refusal_.fail(refusedOutOfMemory);
            return nullptr;
        }
        return p;
    }

    // After "mtllib": each library named on the line. A library that cannot
    // be found or read is passed over. Null when memory runs out.
    const char* readLibraries(const char* p, const char* end) {
        for (;;) {
            p = skipSpaces(p, end);
            const char* stop = p;
            while (stop < end && *stop != '\n' && !inlineSpace(*stop)) ++stop;
            if (stop == p) break;
            char name[pathCapacity];
            size_t length = static_cast<size_t>(stop - p);
            if (length < sizeof name) {
                std::memcpy(name, p, length);
                name[length] = '\0';
                if (!readLibrary(name)) return nullptr;
            }
            p = stop;
        }
        return nextLine(p, end);
    }

    // Reads one material library; false only when memory runs out.
    bool readLibrary(const char* name) {
        char path[pathCapacity];
        if (!findDataFile(libraryFolder_, name, path, sizeof path)) return true;
        FILE* f = std::fopen(path, "rb");
        if (!f) return true;
        GrowArray<char> text;
        bool ok = true;
        for (;;) {
            char* block = text.grow(1 << 16);
            if (!block) {
                ok = false;
                break;
            }
            size_t n = std::fread(block, 1, 1 << 16, f);
            text.dropLast((1 << 16) - n);
            if (n == 0) break;
        }
        std::fclose(f);
        return ok ? parseLibrary(text.data(), text.data() + text.size()) : refusal_.fail(refusedOutOfMemory);
    }

    // The "newmtl" entries of a library with their Ka, Kd, Ks, Ns, d and
    // map_Kd lines; other lines have no effect. False when memory runs out.
    bool parseLibrary(const char* p, const char* end) {
        bool noMemory = false;
        while (p < end) {
            p = skipSpaces(p, end);
            LibraryMaterial* m = library_.size() > librarySize_ ? &library_.back() : nullptr;
            if (startsWord(p, end, "newmtl")) {
                LibraryMaterial* added = library_.grow(1);
                if (!added) return refusal_.fail(refusedOutOfMemory);
                *added = LibraryMaterial{};
                p = restOfLine(p + 6, end, added->name, sizeof added->name);
                continue;
            }
            float* colour = nullptr;
            if (m && startsWord(p, end, "Ka")) colour = m->ambient;
            if (m && startsWord(p, end, "Kd")) colour = m->diffuse;
            if (m && startsWord(p, end, "Ks")) colour = m->specular;
            if (colour) {
                p = readFloats(p + 2, end, colour, 3, &noMemory);
            } else if (m && startsWord(p, end, "Ns")) {
                p = readFloats(p + 2, end, &m->shininess, 1, &noMemory);
            } else if (m && startsWord(p, end, "d")) {
                p = readFloats(p + 1, end, &m->opacity, 1, &noMemory);
            } else if (m && startsWord(p, end, "map_Kd")) {
                p = lastWord(p + 6, end, m->texture, sizeof m->texture);
                continue;
            }
            if (noMemory) return refusal_.fail(refusedOutOfMemory);
            p = nextLine(p, end);
        }
        librarySize_ = library_.size();
        return true;
    }

    // The last word of the line (a texture name after any options), copied
    // into out when it fits; the start of the next line returned.
    static const char* lastWord(const char* p, const char* end, char* out, size_t capacity) {
        char line[pathCapacity];
        const char* next = restOfLine(p, end, line, sizeof line);
        const char* word = line + std::strlen(line);
        while (word > line && !inlineSpace(word[-1])) --word;
        if (std::strlen(word) < capacity) std::snprintf(out, capacity, "%s", word);
        return next;
    }

    // Surface vertex for a corner at file-wide position `position` and
    // texture `texture` (-1: the position's own pair); -1 when memory runs
    // out or the surface would pass 65536 vertices.
    //
    // The copies of one of the object's own vertices are chained from it,
    // up to chainLimit vertices: a short walk through arrays indexed by
    // surface vertex, where a hash probe would miss the cache. Further
    // copies, and those of earlier objects' vertices, are found through the
    // split table.
    int64_t slotFor(uint32_t position, int32_t texture) {
        int32_t chainEnd = -1;  // the last of a chain that may grow
        if (position >= positionsBefore_) {
            size_t own = position - positionsBefore_;
            int32_t& claimed = slotTexture_[own];
            if (claimed == unclaimed) claimed = texture;
            if (claimed == texture) return static_cast<int64_t>(own);
            int32_t slot = static_cast<int32_t>(own);
            int length = 1;
            for (int32_t next = slotNext_[own]; next >= 0; next = slotNext_[static_cast<size_t>(slot)]) {
                slot = next;
                ++length;
                if (slotTexture_[static_cast<size_t>(slot)] == texture) return slot;
            }
            if (length < chainLimit) chainEnd = slot;
        }
        size_t h = 0;
        if (chainEnd < 0) {
            if (2 * (splitCount_ + 1) > splits_.size() && !growSplits()) return -1;
            size_t mask = splits_.size() - 1;
            h = (position * size_t{0x9E3779B1} + static_cast<uint32_t>(texture) * size_t{0x85EBCA77}) & mask;
            for (;; h = (h + 1) & mask) {
                Split& s = splits_[h];
                if (s.object != objectStamp_) break;
                if (s.position == position && s.texture == texture) return s.slot;
            }
        }
        int64_t slot = static_cast<int64_t>(slotPosition_.size());
        if (slot > largestSlot) {
            refusal_.fail("surface over 65535 vertices after splitting");
            return -1;
        }
        if (!slotPosition_.push(position) || !slotTexture_.push(texture) || !slotNext_.push(-1)) {
            refusal_.fail(refusedOutOfMemory);
            return -1;
        }
        if (chainEnd >= 0) {
            slotNext_[static_cast<size_t>(chainEnd)] = static_cast<int32_t>(slot);
        } else {
            splits_[h] = {position, texture, static_cast<int32_t>(slot), objectStamp_};
            ++splitCount_;
        }
        return slot;
    }

    // Doubles the split table and enters the current object's pairs again.
    bool growSplits() {
        size_t capacity = splits_.size() ? 2 * splits_.size() : 64;
        GrowArray<Split> grown;
        Split* table = grown.grow(capacity);
        if (!table) return refusal_.fail(refusedOutOfMemory);
        for (size_t i = 0; i < capacity; ++i) table[i].object = 0;
        for (size_t i = 0; i < splits_.size(); ++i) {
            const Split& s = splits_[i];
            if (s.object != objectStamp_) continue;
            size_t h =
                (s.position * size_t{0x9E3779B1} + static_cast<uint32_t>(s.texture) * size_t{0x85EBCA77}) &
                (capacity - 1);
            while (table[h].object == objectStamp_) h = (h + 1) & (capacity - 1);
            table[h] = s;
        }
        splits_.swap(grown);
        return true;
    }

    // Turns the current object into a surface: numbering decided, corners
    // given surface vertices, one material per run. False when an index
    // falls outside the file's vertices, a used vertex passes 65535, or
    // memory runs out.
    bool finishObject() {
        size_t total = positions_.size() / 3, pairTotal = texCoords_.size() / 2;
        size_t count = total - positionsBefore_, pairCount = pairTotal - pairsBefore_;
        size_t cornerCount = corners_.size();
        if (total > INT32_MAX || pairTotal > INT32_MAX || cornerCount > INT32_MAX)
            return refusal_.fail("object with more than 2^31 entries");
        if (zeroPosition_) return refusal_.fail("face index 0");
        int64_t smallest = smallestPosition_, largest = largestPosition_;
        int64_t smallestPair = smallestTexture_, largestPair = largestTexture_;
        if (largest > static_cast<int64_t>(total))
            return refusal_.fail("face index past the file's vertices");
        Numbering positions = decideNumbering(smallest, largest, static_cast<int64_t>(positionsBefore_),
                                              static_cast<int64_t>(count));
        Numbering pairs = decideNumbering(smallestPair, largestPair, static_cast<int64_t>(pairsBefore_),
                                          static_cast<int64_t>(pairCount));

        if (!slotPosition_.reserve(count) || !slotTexture_.reserve(count) || !slotNext_.reserve(count))
            return refusal_.fail(refusedOutOfMemory);
        slotPosition_.clear();
        slotTexture_.clear();
        slotNext_.clear();
        for (size_t k = 0; k < count; ++k) {
            slotPosition_.push(static_cast<uint32_t>(positionsBefore_ + k));
            slotTexture_.push(unclaimed);
            slotNext_.push(-1);
        }
        // The table is kept: the entries of earlier objects count as empty
        // (all of them are emptied when the count wraps).
        if (++objectStamp_ == 0) {
            for (size_t i = 0; i < splits_.size(); ++i) splits_[i].object = 0;
            objectStamp_ = 1;
        }
        splitCount_ = 0;

        size_t materialCount = 0;
        for (size_t r = 0; r < runs_.size(); ++r) materialCount += runEnd(r) > runs_[r].firstTriangle;
        Surface* s = surfaces.add();
        if (!s) return refusal_.fail(refusedOutOfMemory);
        s->materials = new (std::nothrow) Material[materialCount ? materialCount : 1];
        if (!s->materials) return refusal_.fail(refusedOutOfMemory);
        s->materialCount = static_cast<int32_t>(materialCount ? materialCount : 1);
        if (materialCount == 0) plainMaterial(s->materials[0]);
        size_t material = 0;
        for (size_t r = 0; r < runs_.size(); ++r) {
            size_t first = runs_[r].firstTriangle, faceCount = runEnd(r) - first;
            if (faceCount == 0) continue;
            Material& m = s->materials[material];
            m.indices = new (std::nothrow) uint16_t[3 * faceCount];
            m.faceNormals = new (std::nothrow) float[3 * faceCount];
            if (!m.indices || !m.faceNormals) return refusal_.fail(refusedOutOfMemory);
            m.faceCount = static_cast<int32_t>(faceCount);
            if (!fillMaterial(m, runs_[r].entry, static_cast<int32_t>(material))) return false;
            const Corner* c = corners_.data() + 3 * first;
            for (uint16_t* out = m.indices; out < m.indices + 3 * faceCount; ++out, ++c) {
                int64_t position =
                    c->position > 0 ? c->position + positions.offset : -int64_t{c->position} - 1;
                int64_t pair = c->texture > 0 ? c->texture + pairs.offset : -int64_t{c->texture} - 1;
                if (pair >= pairs.limit) pair = -1;
                if (position >= static_cast<int64_t>(positionsBefore_)) {
                    int64_t own = position - static_cast<int64_t>(positionsBefore_);
                    if (own < static_cast<int64_t>(pairCount) &&
                        pair == static_cast<int64_t>(pairsBefore_) + own)
                        pair = -1;
                }
                int64_t slot = slotFor(static_cast<uint32_t>(position), static_cast<int32_t>(pair));
                if (slot < 0) return false;
                if (slot > largestSlot) return refusal_.fail("face index over 65535");
                *out = static_cast<uint16_t>(slot);
            }
            ++material;
        }

        size_t vertexCount = slotPosition_.size();
        size_t pairSlots = vertexCount > pairCount ? vertexCount : pairCount;
        if (!allocateSurface(*s, static_cast<int32_t>(vertexCount), static_cast<int32_t>(pairSlots)))
            return refusal_.fail(refusedOutOfMemory);
        for (size_t i = 0; i < vertexCount; ++i) {
            std::memcpy(s->vertices + 3 * i, &positions_[3 * size_t{slotPosition_[i]}], 3 * sizeof(float));
            // -1 stands for the position's own pair, also in a copy made
            // after the vertex was claimed with another pair.
            int64_t pair = slotTexture_[i];
            const int64_t own = int64_t{slotPosition_[i]} - static_cast<int64_t>(positionsBefore_);
            if (pair < 0 && own >= 0 && own < static_cast<int64_t>(pairCount))
                pair = static_cast<int64_t>(pairsBefore_) + own;
            pairOrZero(s->texCoords + 2 * i, pair);
        }
        for (size_t i = vertexCount; i < pairSlots; ++i)
            pairOrZero(s->texCoords + 2 * i, static_cast<int64_t>(pairsBefore_ + i));
        ++surfaceIndex_;
        positionsBefore_ = total;
        pairsBefore_ = pairTotal;
        corners_.clear();
        runs_.clear();
        facesSeen_ = false;
        smallestPosition_ = smallestTexture_ = INT32_MAX;
        largestPosition_ = largestTexture_ = 0;
        zeroPosition_ = false;
        return true;
    }

    // The triangle after the last of run r.
    size_t runEnd(size_t r) const {
        return r + 1 < runs_.size() ? runs_[r + 1].firstTriangle : corners_.size() / 3;
    }

    void pairOrZero(float* out, int64_t pair) const {
        if (pair >= 0) {
            std::memcpy(out, &texCoords_[2 * static_cast<size_t>(pair)], 2 * sizeof(float));
        } else {
            out[0] = out[1] = 0.0f;
        }
    }

    // The material of a file without a library: white, as a 3DS material
    // and a library material start, so the model shows before the script
    // colours it.
    static void plainMaterial(Material& m) {
        for (int k = 0; k < 3; ++k) {
            m.ambient[k] = 1.0f;
            m.diffuse[k] = 1.0f;
            m.specular[k] = 0.0f;
        }
        m.ambient[3] = m.diffuse[3] = m.specular[3] = 1.0f;
    }

    // Colours of library material `entry` (the plain one for -1), with its
    // opacity as alpha and Ns cut to OpenGL's 0..128; a texture is noted for
    // loading once the object holds the surfaces. False when memory runs out.
    bool fillMaterial(Material& m, int32_t entry, int32_t material) {
        if (entry < 0) {
            plainMaterial(m);
            return true;
        }
        const LibraryMaterial& l = library_[static_cast<size_t>(entry)];
        for (int k = 0; k < 3; ++k) {
            m.ambient[k] = l.ambient[k];
            m.diffuse[k] = l.diffuse[k];
            m.specular[k] = l.specular[k];
        }
        m.ambient[3] = m.diffuse[3] = m.specular[3] = l.opacity;
        m.shininess = l.shininess < 0 ? 0 : l.shininess > 128 ? 128 : l.shininess;
        if (l.texture[0] && !textureUses_.push({surfaceIndex_, material, entry}))
            return refusal_.fail(refusedOutOfMemory);
        return true;
    }

    static constexpr int32_t unclaimed = -2;
    static constexpr int chainLimit = 8;

    Refusal& refusal_;
    const char* libraryFolder_;
    GrowArray<float> positions_;  // 3 per vertex of the file
    GrowArray<float> texCoords_;  // 2 per pair of the file
    GrowArray<Corner> corners_;   // 3 per triangle of the current object
    GrowArray<Run> runs_;         // the current object's material runs
    GrowArray<LibraryMaterial> library_;
    size_t librarySize_ = 0;     // library entries of complete libraries
    int32_t currentEntry_ = -1;  // material of the faces that follow
    GrowArray<TextureUse> textureUses_;
    GrowArray<uint32_t> slotPosition_;  // file-wide position of each surface vertex
    GrowArray<int32_t> slotTexture_;    // file-wide pair of each; -1 own pair, unclaimed
    GrowArray<int32_t> slotNext_;       // next copy of the same own vertex; -1 none
    GrowArray<Split> splits_;           // power-of-two table, or empty
    size_t splitCount_ = 0;             // entries of the current object
    uint32_t objectStamp_ = 0;          // objects finished; 0 in no entry
    size_t positionsBefore_ = 0;        // vertices of the objects before the current one
    size_t pairsBefore_ = 0;            // texture pairs of the objects before the current one
    int32_t surfaceIndex_ = 0;          // surfaces built so far
    bool facesSeen_ = false;            // a face line since the current object began
    // Of the current object's corners: the smallest and largest positive
    // indices (largest 0: none), and whether a position index is 0.
    int32_t smallestPosition_ = INT32_MAX, largestPosition_ = 0;
    int32_t smallestTexture_ = INT32_MAX, largestTexture_ = 0;
    bool zeroPosition_ = false;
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
// that running out of memory there still leaves the object as it was. The
// textures follow, as they need the object.
int finishModel(Engine& e, cObject& object, Reader& r, Refusal& refusal) {
    if (!r.finish()) return 0;
    if (!r.surfaces.computeNormals(e, object)) {
        refusal.fail(refusedOutOfMemory);
        return 0;
    }
    r.surfaces.handOver(object);
    r.loadTextures(e, object);
    return 1;
}

}  // namespace

int readObjMemory(Engine& e, cObject& object, const char* text, size_t size, const char** reason) {
    Refusal refusal;
    Reader r(refusal, e.dataFolder);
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
        // Libraries sit beside the model file.
        char folder[pathCapacity];
        const char* slash = std::strrchr(path, '/');
        int length = slash ? static_cast<int>(slash - path + 1) : 0;
        std::snprintf(folder, sizeof folder, "%.*s", length, path);
        Reader r(refusal, length ? folder : "./");
        bool fed = feedFile(f, r, refusal);
        std::fclose(f);
        result = fed ? finishModel(e, object, r, refusal) : 0;
    }
    refusal.report(reason);
    return result;
}
