// Makes the engine's bitmap font from a TrueType file:
//
//   make_font <font.ttf> <pixel size> <output folder>
//
// writes "font.png" (power-of-two RGBA, white glyphs with their coverage in
// alpha) and "font.fnt" (the glyph file the engine reads: a 4-byte header,
// a block of 18-byte character records for the codes 32 to 126 and, when
// FreeType reports kerning pairs among them, a block of 6-byte kerning
// records; little-endian). Glyph rectangles are counted from the image's
// top, offsets from the pen with y downward, advances rounded to pixels.
// The same input gives the same bytes. Each file is written under a
// temporary name and renamed into place. Exit status 0, or 1 with one line
// on standard error.
#include <FreeImage.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int firstCode = 32;
constexpr int lastCode = 126;
constexpr int glyphCount = lastCode - firstCode + 1;
constexpr int padding = 1;  // texels between glyphs, so filtering never bleeds
constexpr int maxSide = 4096;
constexpr uint8_t headerBytes[4] = {'T', 'K', 'F', 1};
constexpr uint8_t charBlock = 4;
constexpr uint8_t kerningBlock = 5;

struct Glyph {
    int width = 0, height = 0;
    int left = 0, top = 0;          // bitmap origin relative to the pen, y upward
    int advance = 0;                // pixels
    int x = 0, y = 0;               // place in the image, y from the top
    std::vector<uint8_t> coverage;  // width * height, rows from the top
};

struct Kerning {
    uint16_t first, second;
    int16_t amount;
};

bool fail(const char* what, const char* detail = "") {
    std::fprintf(stderr, "make_font: %s%s\n", what, detail);
    return false;
}

bool renderGlyphs(FT_Face face, std::vector<Glyph>& glyphs) {
    glyphs.resize(glyphCount);
    for (int i = 0; i < glyphCount; ++i) {
        if (FT_Load_Char(face, static_cast<FT_ULong>(firstCode + i), FT_LOAD_RENDER))
            return fail("cannot render a glyph");
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& b = slot->bitmap;
        if (b.pixel_mode != FT_PIXEL_MODE_GRAY && b.width > 0) return fail("glyphs are not grey bitmaps");
        Glyph& g = glyphs[i];
        g.width = static_cast<int>(b.width);
        g.height = static_cast<int>(b.rows);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        g.coverage.resize(static_cast<size_t>(g.width) * g.height);
        for (int row = 0; row < g.height; ++row)
            std::memcpy(g.coverage.data() + static_cast<size_t>(row) * g.width, b.buffer + row * b.pitch,
                        g.width);
    }
    return true;
}

// Places the glyphs in rows of an image `side` texels wide; the height used.
int packRows(std::vector<Glyph>& glyphs, int side) {
    int x = padding, y = padding, rowHeight = 0;
    for (Glyph& g : glyphs) {
        if (x + g.width + padding > side) {
            x = padding;
            y += rowHeight + padding;
            rowHeight = 0;
        }
        g.x = x;
        g.y = y;
        x += g.width + padding;
        if (g.height > rowHeight) rowHeight = g.height;
    }
    return y + rowHeight + padding;
}

int nextPowerOfTwo(int n) {
    int p = 64;  // the engine's smallest texture side
    while (p < n) p *= 2;
    return p;
}

// The smallest square-or-wider power-of-two image that holds every glyph.
bool packGlyphs(std::vector<Glyph>& glyphs, int* width, int* height) {
    for (int side = 64; side <= maxSide; side *= 2) {
        int used = packRows(glyphs, side);
        if (used <= side) {
            *width = side;
            *height = nextPowerOfTwo(used);
            return true;
        }
    }
    return fail("the glyphs do not fit in a 4096 x 4096 image");
}

std::vector<Kerning> kerningPairs(FT_Face face) {
    std::vector<Kerning> pairs;
    if (!FT_HAS_KERNING(face)) return pairs;
    for (int a = firstCode; a <= lastCode; ++a) {
        const FT_UInt ga = FT_Get_Char_Index(face, static_cast<FT_ULong>(a));
        for (int b = firstCode; b <= lastCode; ++b) {
            const FT_UInt gb = FT_Get_Char_Index(face, static_cast<FT_ULong>(b));
            FT_Vector delta{0, 0};
            if (FT_Get_Kerning(face, ga, gb, FT_KERNING_DEFAULT, &delta)) continue;
            // Rounded to whole pixels, away from zero at halves.
            const long v = delta.x;
            const long amount = v >= 0 ? (v + 32) >> 6 : -((-v + 32) >> 6);
            if (amount != 0)
                pairs.push_back(
                    {static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<int16_t>(amount)});
        }
    }
    return pairs;
}

void put16(std::vector<uint8_t>& out, int v) {
    out.push_back(static_cast<uint8_t>(v & 0xff));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> glyphFile(const std::vector<Glyph>& glyphs, const std::vector<Kerning>& pairs,
                               int ascender) {
    std::vector<uint8_t> out(headerBytes, headerBytes + sizeof headerBytes);
    out.push_back(charBlock);
    put32(out, static_cast<uint32_t>(4 + 18 * glyphs.size()));
    for (int i = 0; i < glyphCount; ++i) {
        const Glyph& g = glyphs[i];
        put16(out, firstCode + i);
        put16(out, g.x);
        put16(out, g.y);
        put16(out, g.width);
        put16(out, g.height);
        put16(out, g.left);
        put16(out, ascender - g.top);
        put16(out, g.advance);
        out.push_back(0);  // page
        out.push_back(0);  // channel
    }
    if (!pairs.empty()) {
        out.push_back(kerningBlock);
        put32(out, static_cast<uint32_t>(4 + 6 * pairs.size()));
        for (const Kerning& k : pairs) {
            put16(out, k.first);
            put16(out, k.second);
            put16(out, k.amount);
        }
    }
    return out;
}

bool renameInto(const std::string& temporary, const std::string& path) {
    if (std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    std::remove(temporary.c_str());
    return fail("cannot write ", path.c_str());
}

bool writeGlyphFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temporary = path + ".part";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return fail("cannot write ", temporary.c_str());
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !written) {
        std::remove(temporary.c_str());
        return fail("cannot write ", temporary.c_str());
    }
    return renameInto(temporary, path);
}

bool writeImage(const std::string& path, const std::vector<Glyph>& glyphs, int width, int height) {
    FIBITMAP* image = FreeImage_Allocate(width, height, 32);
    if (!image) return fail("out of memory");
    for (int y = 0; y < height; ++y) {
        BYTE* row = FreeImage_GetScanLine(image, y);
        for (int x = 0; x < width; ++x) {
            BYTE* p = row + 4 * x;
            p[FI_RGBA_RED] = p[FI_RGBA_GREEN] = p[FI_RGBA_BLUE] = 255;
            p[FI_RGBA_ALPHA] = 0;
        }
    }
    for (const Glyph& g : glyphs)
        for (int row = 0; row < g.height; ++row) {
            // FreeImage keeps the bottom row first.
            BYTE* line = FreeImage_GetScanLine(image, height - 1 - (g.y + row));
            for (int col = 0; col < g.width; ++col)
                line[4 * (g.x + col) + FI_RGBA_ALPHA] = g.coverage[static_cast<size_t>(row) * g.width + col];
        }
    const std::string temporary = path + ".part";
    const bool saved = FreeImage_Save(FIF_PNG, image, temporary.c_str(), PNG_Z_BEST_COMPRESSION);
    FreeImage_Unload(image);
    if (!saved) {
        std::remove(temporary.c_str());
        return fail("cannot write ", temporary.c_str());
    }
    return renameInto(temporary, path);
}

bool makeFont(const char* ttf, int pixelSize, const std::string& folder) {
    FT_Library library;
    if (FT_Init_FreeType(&library)) return fail("cannot start FreeType");
    FT_Face face;
    if (FT_New_Face(library, ttf, 0, &face)) {
        FT_Done_FreeType(library);
        return fail("cannot read the font ", ttf);
    }
    std::vector<Glyph> glyphs;
    std::vector<Kerning> pairs;
    int width = 0, height = 0;
    bool made = FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) == 0 || fail("bad pixel size");
    made = made && renderGlyphs(face, glyphs) && packGlyphs(glyphs, &width, &height);
    if (made) {
        pairs = kerningPairs(face);
        const int ascender = static_cast<int>((face->size->metrics.ascender + 32) >> 6);
        made = writeImage(folder + "/font.png", glyphs, width, height) &&
               writeGlyphFile(folder + "/font.fnt", glyphFile(glyphs, pairs, ascender));
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return made;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_font <font.ttf> <pixel size> <output folder>\n");
        return 1;
    }
    char* end = nullptr;
    const long size = std::strtol(argv[2], &end, 10);
    if (!*argv[2] || *end || size < 4 || size > 512) {
        std::fprintf(stderr, "make_font: the pixel size must be a whole number from 4 to 512\n");
        return 1;
    }
    FreeImage_Initialise(FALSE);
    const bool made = makeFont(argv[1], static_cast<int>(size), argv[3]);
    FreeImage_DeInitialise();
    return made ? 0 : 1;
}
