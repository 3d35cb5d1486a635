// Writes glyph files ("font.fnt") for tests and fuzz seeds: a header, then
// blocks appended one by one, each with the size it really has or a size
// the test chooses. Also a solid white font image of a given size.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "resources/font_file.h"

class FontFileWriter {
public:
    FontFileWriter() { bytes_ = {'T', 'K', 'F', 1}; }

    // A block of `type` with `payload`; its size field is payload + 4.
    FontFileWriter& block(uint8_t type, const std::string& payload) {
        return blockSized(type, static_cast<uint32_t>(payload.size() + 4), payload);
    }
    // A block whose size field says `size`, whatever the payload holds.
    FontFileWriter& blockSized(uint8_t type, uint32_t size, const std::string& payload) {
        bytes_.push_back(static_cast<char>(type));
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<char>(size >> (8 * i)));
        bytes_ += payload;
        return *this;
    }
    FontFileWriter& chars(const std::vector<FontChar>& records) {
        return block(fontBlockChars, charPayload(records));
    }
    FontFileWriter& kerning(const std::vector<FontKerning>& records) {
        return block(fontBlockKerning, kerningPayload(records));
    }
    FontFileWriter& raw(const std::string& bytes) {
        bytes_ += bytes;
        return *this;
    }
    const std::string& bytes() const { return bytes_; }

    static std::string charPayload(const std::vector<FontChar>& records) {
        std::string out;
        for (const FontChar& c : records) {
            for (uint16_t v : {c.id, c.x, c.y, c.width, c.height, static_cast<uint16_t>(c.xOffset),
                               static_cast<uint16_t>(c.yOffset), static_cast<uint16_t>(c.xAdvance)})
                put16(out, v);
            out.push_back(static_cast<char>(c.page));
            out.push_back(static_cast<char>(c.channel));
        }
        return out;
    }
    static std::string kerningPayload(const std::vector<FontKerning>& records) {
        std::string out;
        for (const FontKerning& k : records)
            for (uint16_t v : {k.first, k.second, static_cast<uint16_t>(k.amount)}) put16(out, v);
        return out;
    }

private:
    static void put16(std::string& out, uint16_t v) {
        out.push_back(static_cast<char>(v & 0xff));
        out.push_back(static_cast<char>(v >> 8));
    }
    std::string bytes_;
};

// A glyph record with the fields tests care about.
inline FontChar glyph(uint16_t id, uint16_t x, uint16_t y, uint16_t width, uint16_t height, int16_t xOffset,
                      int16_t yOffset, int16_t xAdvance) {
    FontChar c;
    c.id = id;
    c.x = x;
    c.y = y;
    c.width = width;
    c.height = height;
    c.xOffset = xOffset;
    c.yOffset = yOffset;
    c.xAdvance = xAdvance;
    return c;
}

// A glyph file in which each of `codes` is a width x height glyph at texel
// (0, 0) with no offset, advancing `advance`: with an image that is opaque
// white there, each draws a solid rectangle.
inline std::string solidGlyphFile(const std::string& codes, uint16_t width, uint16_t height,
                                  int16_t advance) {
    std::vector<FontChar> chars;
    for (char c : codes) chars.push_back(glyph(static_cast<uint8_t>(c), 0, 0, width, height, 0, 0, advance));
    return FontFileWriter().chars(chars).bytes();
}
