// The bitmap font: the image "font" in texture slot 0 and the glyph tables
// of "font.fnt" (see font_file.h), and the text routine that draws a line
// of single-byte characters with them.
#pragma once
#include <cstdint>

struct Engine;
struct QuadBatch;

// Lookup tables built when the font is loaded, so that drawing searches
// nothing: the records of code c, in file order, are
// chars[charOrder[charStart[c]]] .. chars[charOrder[charStart[c + 1] - 1]];
// the kerning pairs whose first character is c likewise through
// kerningStart and kerningOrder. Codes above 255 have no entry.
struct FontIndex {
    int32_t charStart[257] = {};
    int32_t kerningStart[257] = {};
    int32_t* charOrder = nullptr;     // new[], fontCharCount entries at most
    int32_t* kerningOrder = nullptr;  // new[], fontKerningCount entries at most
};

// Loads the font at start-up: frees any font held, loads the image "font"
// with clamped edges into slot 0 (the one slot kept for it) and reads
// "font.fnt" from the data folder. A missing or refused glyph file leaves
// the font without characters: no text is drawn and nothing is reported.
// `running` is false during the load and restored afterwards.
void loadFont(Engine& e);
// Deletes the font image of slot 0 and frees the glyph tables; text draws
// nothing afterwards. Safe when no font is held.
void freeFont(Engine& e);

// True when text can be drawn: glyph tables exist and slot 0 holds the font
// image.
bool fontReady(const Engine& e);

// Draws the zero-terminated `text` in the current modelview and projection:
// translated to (x, y, z), scaled by (scaleX, scaleY, 1), glyph y growing
// downward, in colour (r, g, b, a), as one batch of quads. Characters
// without a record are skipped and do not move the pen; codes above 127 are
// never drawn. Binds the font texture on the active unit and sets the blend
// function (GL_SRC_ALPHA, GL_ONE) and the current colour, which stay set;
// the caller sets texturing, blending and depth state. Adds 2 to
// trianglesDrawn per glyph. Draws nothing when !fontReady(e).
void drawText(Engine& e, float x, float y, float z, float scaleX, float scaleY, const char* text, float r,
              float g, float b, float a);

// For callers that draw many lines at once: binds the font texture and sets
// the blend function as drawText does; false (nothing set) when
// !fontReady(e).
bool beginText(Engine& e);
// Adds the glyphs of `text` to `batch` with the pen starting at `origin`
// and glyph offsets scaled by (scaleX, scaleY), in the current modelview
// space, without touching the matrices; what drawText draws between its
// translate and its pop. Call after beginText() succeeded.
void addTextQuads(const Engine& e, QuadBatch& batch, const float origin[3], float scaleX, float scaleY,
                  const char* text, const float colour[4]);
// How far drawing `text` moves the pen, in font units (multiply by the
// scale); 0 when !fontReady(e).
int32_t textAdvance(const Engine& e, const char* text);
