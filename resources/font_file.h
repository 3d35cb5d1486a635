// The glyph file of the bitmap font ("font.fnt"): a 4-byte header that is
// not examined, then blocks to the end of the file, each a type byte, an
// int32 size that counts its own 4 bytes, and size - 4 bytes of payload.
// Type 4 holds FontChar records, type 5 FontKerning records, every other
// type is skipped. All numbers are little-endian.
#pragma once
#include <cstddef>
#include <cstdint>

// One glyph: where it lies in the font image and where it goes from the pen.
struct FontChar {
    uint16_t id = 0;  // character code
    uint16_t x = 0;   // top-left texel in the image, y counted from the top
    uint16_t y = 0;
    uint16_t width = 0;  // texels
    uint16_t height = 0;
    int16_t xOffset = 0;  // glyph quad relative to the pen, y downward
    int16_t yOffset = 0;
    int16_t xAdvance = 0;  // pen advance
    uint8_t page = 0;      // not used
    uint8_t channel = 0;   // not used
};

// A pair of characters whose spacing differs: `amount` is added to the pen
// after `first` when `second` follows.
struct FontKerning {
    uint16_t first = 0;
    uint16_t second = 0;
    int16_t amount = 0;
};

// Bytes of one record in the file; the records carry no padding, so these
// equal the records' sizes.
constexpr size_t fontCharBytes = 18;
constexpr size_t fontKerningBytes = 6;
static_assert(sizeof(FontChar) == fontCharBytes, "FontChar is read field by field into 18 bytes");
static_assert(sizeof(FontKerning) == fontKerningBytes, "FontKerning is read field by field into 6 bytes");

constexpr uint8_t fontBlockChars = 4;
constexpr uint8_t fontBlockKerning = 5;
constexpr size_t fontHeaderBytes = 4;
constexpr size_t fontBlockSizeBytes = 4;

// The tables read from one file. Owned: new[] arrays, null when empty.
struct FontTables {
    FontChar* chars = nullptr;
    int32_t charCount = 0;
    FontKerning* kerning = nullptr;
    int32_t kerningCount = 0;
};

// Frees both arrays and empties the tables.
void freeFontTables(FontTables& tables);

// Reads a glyph file held in memory into `out` (which must be empty).
// A block's record count is its payload size over the record size; a
// payload that is not a whole number of records leaves the rest unread and
// reading goes on at the block's end. A second character or kerning block
// replaces the first. True when the whole file was read (a header alone
// gives empty tables). False, with `out` empty and *reason (when not null)
// a fixed text, when the file is shorter than its header, a block's size is
// below its own 4-byte field or beyond the bytes left, a block header is cut
// off, or memory runs out. Nothing is read or allocated beyond the file.
bool readFontFile(const uint8_t* bytes, size_t size, FontTables& out, const char** reason = nullptr);
