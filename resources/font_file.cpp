// Glyph file reader; see font_file.h.
//
// The file is walked with a cursor that knows how many bytes remain. A
// block's size is checked against what remains before its records are
// counted or allocated, so the allocation never exceeds the file's size and
// a size below 4 (which would step backwards) is refused.
#include "resources/font_file.h"

#include <new>

namespace {

constexpr const char* refusedNoHeader = "shorter than its header";
constexpr const char* refusedCutBlock = "block header cut off";
constexpr const char* refusedSmallBlock = "block size below its own field";
constexpr const char* refusedLongBlock = "block size beyond the end of the file";
constexpr const char* refusedOutOfMemory = "out of memory";

// A read position over bytes in memory; reads fail, consuming nothing, when
// fewer bytes remain than they need.
class FontCursor {
public:
    FontCursor(const uint8_t* data, size_t size) : p_(data), left_(size) {}
    size_t left() const { return left_; }
    bool skip(size_t n) {
        if (n > left_) return false;
        p_ += n;
        left_ -= n;
        return true;
    }
    bool u8(uint8_t* v) {
        if (left_ < 1) return false;
        *v = p_[0];
        return skip(1);
    }
    bool u32(uint32_t* v) {
        if (left_ < 4) return false;
        *v = uint32_t(p_[0]) | uint32_t(p_[1]) << 8 | uint32_t(p_[2]) << 16 | uint32_t(p_[3]) << 24;
        return skip(4);
    }
    // The caller checked that the bytes are there.
    uint16_t u16() {
        uint16_t v = static_cast<uint16_t>(p_[0] | p_[1] << 8);
        skip(2);
        return v;
    }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    uint8_t byte() {
        uint8_t v = p_[0];
        skip(1);
        return v;
    }

private:
    const uint8_t* p_;
    size_t left_;
};

void readChar(FontCursor& c, FontChar& f) {
    f.id = c.u16();
    f.x = c.u16();
    f.y = c.u16();
    f.width = c.u16();
    f.height = c.u16();
    f.xOffset = c.i16();
    f.yOffset = c.i16();
    f.xAdvance = c.i16();
    f.page = c.byte();
    f.channel = c.byte();
}

void readKerning(FontCursor& c, FontKerning& k) {
    k.first = c.u16();
    k.second = c.u16();
    k.amount = c.i16();
}

// Reads the whole records of a payload of `payload` bytes (all present) into
// a new array that replaces *records; the cursor ends at the payload's end.
template <typename Record>
bool readRecords(FontCursor& c, size_t payload, size_t recordBytes, void (*readOne)(FontCursor&, Record&),
                 Record** records, int32_t* count) {
    size_t n = payload / recordBytes;
    // The payload lies inside the file, so n is far below INT32_MAX for any
    // file that fits in memory; the check keeps the count honest anyway.
    if (n > static_cast<size_t>(INT32_MAX)) return false;
    Record* read = n > 0 ? new (std::nothrow) Record[n] : nullptr;
    if (n > 0 && !read) return false;
    for (size_t i = 0; i < n; ++i) readOne(c, read[i]);
    c.skip(payload - n * recordBytes);
    delete[] * records;
    *records = read;
    *count = static_cast<int32_t>(n);
    return true;
}

bool refuse(FontTables& out, const char** reason, const char* why) {
    freeFontTables(out);
    if (reason) *reason = why;
    return false;
}

}  // namespace

void freeFontTables(FontTables& t) {
    delete[] t.chars;
    delete[] t.kerning;
    t = FontTables{};
}

bool readFontFile(const uint8_t* bytes, size_t size, FontTables& out, const char** reason) {
    if (reason) *reason = nullptr;
    FontCursor c(bytes, size);
    if (!c.skip(fontHeaderBytes)) return refuse(out, reason, refusedNoHeader);
    uint8_t type = 0;
    while (c.u8(&type)) {
        uint32_t blockSize = 0;
        if (!c.u32(&blockSize)) return refuse(out, reason, refusedCutBlock);
        if (blockSize < fontBlockSizeBytes) return refuse(out, reason, refusedSmallBlock);
        size_t payload = blockSize - fontBlockSizeBytes;
        if (payload > c.left()) return refuse(out, reason, refusedLongBlock);
        bool read = true;
        if (type == fontBlockChars)
            read = readRecords(c, payload, fontCharBytes, readChar, &out.chars, &out.charCount);
        else if (type == fontBlockKerning)
            read = readRecords(c, payload, fontKerningBytes, readKerning, &out.kerning, &out.kerningCount);
        else
            c.skip(payload);
        if (!read) return refuse(out, reason, refusedOutOfMemory);
    }
    return true;
}
