// The quad emitter; see quads.h.
#include "core/quads.h"

#include <GL/gl.h>

#include <cassert>

#include "core/gl_entry.h"
#include "core/pass_state.h"

namespace {

// Writes quad q's corners: positions p[0..3] (top-left, top-right,
// bottom-right, bottom-left), the texture rectangle and one colour for all.
void putQuad(QuadBatch& b, const float p[4][3], const float colour[4], const QuadTexCoords& tex) {
    // Both writers index by floats: quad 2, corner 1 is vertex 9, so its position starts at float
    // 27 and its colour at float 36. The caller must have made room with reserveQuad() first, as
    // nothing here checks the capacity.
    const int q = b.quadCount;
    for (int c = 0; c < 4; ++c) {
        float* v = b.vertices + (4 * q + c) * 3;
        float* k = b.colours + (4 * q + c) * 4;
        for (int i = 0; i < 3; ++i) v[i] = p[c][i];
        for (int i = 0; i < 4; ++i) k[i] = colour[i];
    }
    writeQuadTexCoords(b.texCoords + 8 * q, tex);
    ++b.quadCount;
}

// Makes room for one quad: a full batch is drawn first.
void reserveQuad(QuadBatch& b) {
    // flushQuadBatch() adds through both pointers, so they are checked at the first quad and not
    // only once the batch fills up.
    assert(b.trianglesDrawn && b.drawCalls && "beginQuadBatch() names the counters before quads are added");
    // A flush sets quadCount back to 0, so callers must read their quad index after this call, not
    // before it.
    if (b.quadCount == quadBatchCapacity) flushQuadBatch(b);
}

}  // namespace

// The rows of a rotation are the columns of its inverse, so the eye's axes are read off without
// inverting the matrix.
CameraAxes cameraAxesOf(const float m[16]) {
    CameraAxes a;
    a.right[0] = m[0];
    a.right[1] = m[4];
    a.right[2] = m[8];
    a.up[0] = m[1];
    a.up[1] = m[5];
    a.up[2] = m[9];
    return a;
}

void drawScreenQuad() {
    // The scope ends after glEnd(), which matters because OpenGL rejects matrix changes between
    // glBegin() and glEnd().
    PassScope scope(screenMatrices());
    glBegin(GL_QUADS);
    glVertex3f(-1, 1, 0);
    glVertex3f(1, 1, 0);
    glVertex3f(1, -1, 0);
    glVertex3f(-1, -1, 0);
    glEnd();
}

void drawScreenTexture(float s, float t) {
    PassScope scope(screenMatrices());
    glBegin(GL_QUADS);
    glTexCoord2f(0, t);
    glVertex3f(-1, 1, 0);
    glTexCoord2f(s, t);
    glVertex3f(1, 1, 0);
    glTexCoord2f(s, 0);
    glVertex3f(1, -1, 0);
    glTexCoord2f(0, 0);
    glVertex3f(-1, -1, 0);
    glEnd();
}

void drawScreenTextureUnits(int units, const float (*shifts)[2]) {
    PassScope scope(screenMatrices());
    // Each corner serves as texture coordinate and, through c * 2 - 1, as position: (0, 1) becomes
    // (-1, 1), the top-left of the viewport.
    const float corners[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    glBegin(GL_QUADS);
    for (const auto& c : corners) {
        // glVertex3f() takes the coordinates current at that moment, so every unit's must be set
        // before it. `shifts` needs at least `units` entries.
        for (int u = 0; u < units; ++u)
            glEntry.glMultiTexCoord2fARB(GL_TEXTURE0_ARB + u, c[0] + shifts[u][0], c[1] + shifts[u][1]);
        glVertex3f(c[0] * 2 - 1, c[1] * 2 - 1, 0);
    }
    glEnd();
}

// Quads still held are dropped without being drawn. The batch keeps the addresses of both
// counters, so they must outlive its last flush.
void beginQuadBatch(QuadBatch& b, int32_t& trianglesDrawn, int32_t& drawCalls) {
    b.quadCount = 0;
    b.trianglesDrawn = &trianglesDrawn;
    b.drawCalls = &drawCalls;
}

void writeQuadTexCoords(float* t, const QuadTexCoords& tex) {
    const float uv[8] = {tex.u0, tex.v1, tex.u1, tex.v1, tex.u1, tex.v0, tex.u0, tex.v0};
    for (int i = 0; i < 8; ++i) t[i] = uv[i];
}

void drawFacingQuad(const float c[3], const float r[3], const float u[3], const QuadTexCoords& tex) {
    float v[12], t[8];
    // With null colours writeFacingQuad() returns before it reads `colour`, so that may be null
    // too.
    writeFacingQuad(v, nullptr, c, r, u, nullptr);
    writeQuadTexCoords(t, tex);
    glBegin(GL_QUADS);
    for (int corner = 0; corner < 4; ++corner) {
        glTexCoord2fv(t + 2 * corner);
        glVertex3fv(v + 3 * corner);
    }
    glEnd();
}

void addFacingQuad(QuadBatch& b, const float c[3], const float r[3], const float u[3], const float colour[4],
                   const QuadTexCoords& tex) {
    reserveQuad(b);
    // Taken after reserveQuad(), which may just have emptied the batch: the 257th quad goes to
    // index 0.
    const int q = b.quadCount;
    writeFacingQuad(b.vertices + 12 * q, b.colours + 16 * q, c, r, u, colour);
    writeQuadTexCoords(b.texCoords + 8 * q, tex);
    ++b.quadCount;
}

void addFacingSquare(QuadBatch& b, const CameraAxes& axes, const float centre[3], float halfSize,
                     const float colour[4], const QuadTexCoords& tex) {
    // These are half-extents: a halfSize of 2 along a unit axis gives a quad 4 units wide.
    const float r[3] = {halfSize * axes.right[0], halfSize * axes.right[1], halfSize * axes.right[2]};
    const float u[3] = {halfSize * axes.up[0], halfSize * axes.up[1], halfSize * axes.up[2]};
    addFacingQuad(b, centre, r, u, colour, tex);
}

void addScreenQuad(QuadBatch& b, float x0, float y0, float x1, float y1, const float colour[4],
                   const QuadTexCoords& tex) {
    reserveQuad(b);
    const float p[4][3] = {{x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}, {x0, y0, 0}};
    putQuad(b, p, colour, tex);
}

void drawQuadArrays(const float* vertices, const float* texCoords, const float* colours, int32_t quadCount) {
    if (quadCount <= 0) return;
    // The scene passes leave the vertex, texture-coordinate and normal arrays
    // on with an object's pointers; the normal array would be read past its
    // end. Saving the client arrays restores their switches and pointers, and
    // the current colour and texture coordinates are undefined after a draw
    // from arrays that carry them, so they are saved too.
    PassState saved;
    saved.saveClientArrays = true;
    saved.groups = SAVE_CURRENT;
    PassScope scope(saved);
    // The texture-coordinate calls below act on the client-active unit, so unit 0 is selected
    // first. Without multitexture the entry is null and there is only one unit.
    if (glEntry.glClientActiveTextureARB) glEntry.glClientActiveTextureARB(GL_TEXTURE0_ARB);
    glDisableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    if (colours) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, 0, colours);
    } else {
        // A colour array left on by an earlier pass would otherwise override the current colour.
        glDisableClientState(GL_COLOR_ARRAY);
    }
    glVertexPointer(3, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
    glDrawArrays(GL_QUADS, 0, 4 * quadCount);
}

void flushQuadBatch(QuadBatch& b) {
    if (b.quadCount == 0) return;
    // A full batch of 256 quads adds 512 triangles and one draw call.
    drawQuadArrays(b.vertices, b.texCoords, b.colours, b.quadCount);
    *b.trianglesDrawn += 2 * b.quadCount;
    *b.drawCalls += 1;
    // The counters stay named, so the batch can be refilled without another beginQuadBatch().
    b.quadCount = 0;
}
