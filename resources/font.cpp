// The bitmap font and the text routine; see font.h.
#include "resources/font.h"

#include <GL/gl.h>

#include <new>

#include "core/data_files.h"
#include "core/engine.h"
#include "core/quads.h"
#include "resources/font_file.h"
#include "resources/texture_bank.h"

namespace {

constexpr char fontImageName[] = "font";
constexpr char fontFileName[] = "font.fnt";
// A glyph file is a few kilobytes; anything beyond this is no font.
constexpr size_t fontFileCap = size_t(16) << 20;
constexpr int fontTextureSlot = 0;
constexpr int codeCount = 256;

// Counting sort of `count` keys into start (codeCount + 1 offsets) and
// order (the positions of the keys below codeCount, stable).
template <typename Record>
void bucketByCode(const Record* records, int32_t count, uint16_t Record::*key, int32_t* start,
                  int32_t* order) {
    for (int c = 0; c <= codeCount; ++c) start[c] = 0;
    for (int32_t i = 0; i < count; ++i)
        if (records[i].*key < codeCount) ++start[records[i].*key + 1];
    for (int c = 0; c < codeCount; ++c) start[c + 1] += start[c];
    int32_t next[codeCount];
    for (int c = 0; c < codeCount; ++c) next[c] = start[c];
    for (int32_t i = 0; i < count; ++i)
        if (records[i].*key < codeCount) order[next[records[i].*key]++] = i;
}

void freeIndex(Engine& e) {
    if (!e.fontIndex) return;
    delete[] e.fontIndex->charOrder;
    delete[] e.fontIndex->kerningOrder;
    delete e.fontIndex;
    e.fontIndex = nullptr;
}

// Takes the tables and indexes them; on a failed allocation the font keeps
// no characters.
void installTables(Engine& e, FontTables& t) {
    auto* index = new (std::nothrow) FontIndex;
    int32_t* charOrder = new (std::nothrow) int32_t[t.charCount > 0 ? t.charCount : 1];
    int32_t* kerningOrder = new (std::nothrow) int32_t[t.kerningCount > 0 ? t.kerningCount : 1];
    if (!index || !charOrder || !kerningOrder || !t.chars) {
        delete index;
        delete[] charOrder;
        delete[] kerningOrder;
        freeFontTables(t);
        return;
    }
    bucketByCode(t.chars, t.charCount, &FontChar::id, index->charStart, charOrder);
    bucketByCode(t.kerning, t.kerningCount, &FontKerning::first, index->kerningStart, kerningOrder);
    index->charOrder = charOrder;
    index->kerningOrder = kerningOrder;
    e.fontIndex = index;
    e.fontChars = t.chars;
    e.fontCharCount = t.charCount;
    e.fontKerning = t.kerning;
    e.fontKerningCount = t.kerningCount;
    t = FontTables{};
}

void readGlyphFile(Engine& e) {
    char path[pathCapacity];
    if (!findDataFile(e.dataFolder, fontFileName, path, sizeof path)) return;
    unsigned char* bytes = nullptr;
    size_t size = 0;
    if (readWholeFile(path, fontFileCap, &bytes, &size) != FileReadError::none) return;
    FontTables tables;
    if (readFontFile(bytes, size, tables)) installTables(e, tables);
    delete[] bytes;
}

// The pen's kerning after `c` when `next` follows: the first pair in file
// order, 0 without one.
int kerningAfter(const Engine& e, unsigned char c, unsigned char next) {
    const FontIndex& index = *e.fontIndex;
    for (int32_t i = index.kerningStart[c]; i < index.kerningStart[c + 1]; ++i) {
        const FontKerning& k = e.fontKerning[index.kerningOrder[i]];
        if (k.second == next) return k.amount;
    }
    return 0;
}

}  // namespace

void freeFont(Engine& e) {
    if (e.textures[fontTextureSlot].used) deleteTexture(e, fontTextureSlot);
    e.fontTexture = 0;
    freeIndex(e);
    FontTables tables{e.fontChars, e.fontCharCount, e.fontKerning, e.fontKerningCount};
    freeFontTables(tables);
    e.fontChars = nullptr;
    e.fontKerning = nullptr;
    e.fontCharCount = 0;
    e.fontKerningCount = 0;
}

void loadFont(Engine& e) {
    bool wasRunning = e.running;
    e.running = false;
    freeFont(e);
    loadTextureInto(e, fontTextureSlot, fontImageName, GL_CLAMP_TO_EDGE);
    e.fontTexture = fontTextureSlot;
    readGlyphFile(e);
    e.running = wasRunning;
}

bool fontReady(const Engine& e) {
    return e.fontChars && e.fontIndex && e.textures[fontTextureSlot].used &&
           e.textures[fontTextureSlot].width > 0 && e.textures[fontTextureSlot].height > 0;
}

bool beginText(Engine& e) {
    if (!fontReady(e)) return false;
    glBindTexture(GL_TEXTURE_2D, e.textures[fontTextureSlot].glId);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    return true;
}

namespace {

// Calls visit(glyph, pen) for every glyph record of `text` in drawing order,
// the pen in font units from 0; returns the pen after the last character.
template <typename Visit>
int32_t walkGlyphs(const Engine& e, const char* text, Visit visit) {
    const FontIndex& index = *e.fontIndex;
    int32_t pen = 0;
    for (const char* p = text; *p; ++p) {
        // Taken as a signed byte: codes above 127 match no record.
        if (static_cast<signed char>(*p) < 0) continue;
        const auto c = static_cast<unsigned char>(*p);
        for (int32_t i = index.charStart[c]; i < index.charStart[c + 1]; ++i) {
            const FontChar& g = e.fontChars[index.charOrder[i]];
            visit(g, pen);
            pen += g.xAdvance;
            if (e.fontKerningCount > 0 && static_cast<signed char>(p[1]) > 0)
                pen += kerningAfter(e, c, static_cast<unsigned char>(p[1]));
        }
    }
    return pen;
}

}  // namespace

void addTextQuads(const Engine& e, QuadBatch& batch, const float origin[3], float scaleX, float scaleY,
                  const char* text, const float colour[4]) {
    const float w = e.textures[fontTextureSlot].width, h = e.textures[fontTextureSlot].height;
    walkGlyphs(e, text, [&](const FontChar& g, int32_t pen) {
        // Corners as the quad emitter orders them: the glyph's top-left
        // (y downward) first, with texel (x, H - y).
        const float halfW = 0.5f * g.width, halfH = 0.5f * g.height;
        const float centre[3] = {origin[0] + scaleX * (pen + g.xOffset + halfW),
                                 origin[1] + scaleY * (g.yOffset + halfH), origin[2]};
        const float halfRight[3] = {scaleX * halfW, 0, 0};
        const float halfUp[3] = {0, -scaleY * halfH, 0};
        QuadTexCoords tex;
        tex.u0 = g.x / w;
        tex.u1 = (g.x + g.width) / w;
        tex.v1 = (h - g.y) / h;
        tex.v0 = (h - g.y - g.height) / h;
        addFacingQuad(batch, centre, halfRight, halfUp, colour, tex);
    });
}

int32_t textAdvance(const Engine& e, const char* text) {
    if (!text || !fontReady(e)) return 0;
    return walkGlyphs(e, text, [](const FontChar&, int32_t) {});
}

void drawText(Engine& e, float x, float y, float z, float scaleX, float scaleY, const char* text, float r,
              float g, float b, float a) {
    if (!text || !beginText(e)) return;
    glPushMatrix();
    glColor4f(r, g, b, a);
    glTranslatef(x, y, z);
    glScalef(scaleX, scaleY, 1);
    QuadBatch batch;
    beginQuadBatch(batch, e.trianglesDrawn, e.drawCalls);
    const float origin[3] = {0, 0, 0}, colour[4] = {r, g, b, a};
    addTextQuads(e, batch, origin, 1, 1, text, colour);
    flushQuadBatch(batch);
    glPopMatrix();
}
