// The one quad emitter: full-screen quads, the camera's axes for camera-facing
// quads, and a fixed-capacity batch of quads drawn from client arrays.
//
// Every quad has the same corner order: top-left, top-right, bottom-right,
// bottom-left as seen on screen, so it runs clockwise and is a front face
// under glFrontFace(GL_CW). The corners take the texture coordinates
// (u0, v1), (u1, v1), (u1, v0), (u0, v0) of a QuadTexCoords.
#pragma once
#include <cstdint>

// Texture coordinates of a quad: u0 at its left edge, u1 at its right, v0 at
// its bottom, v1 at its top. Swap v0 and v1 to flip the image vertically.
struct QuadTexCoords {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

// The camera's right and up axes in the space of a modelview matrix.
struct CameraAxes {
    float right[3] = {1, 0, 0};
    float up[3] = {0, 1, 0};
};

// The first two rows of the rotation part of a column-major modelview
// matrix: right (m0, m4, m8) and up (m1, m5, m9). Under a pure rotation they
// are unit vectors that the matrix maps onto the eye's x and y axes; a scale
// in the matrix scales them too.
CameraAxes cameraAxesOf(const float modelview[16]);

// A quad over the whole viewport at z = 0, in the current colour and
// texturing state, drawn under identity matrices; the matrices and the
// matrix mode are as they were afterwards. Counts no triangles.
void drawScreenQuad();
// drawScreenQuad() with the bound 2D texture mapped from (0, 0) at the
// bottom-left to (s, t) at the top-right; (1, 1) shows the whole texture.
void drawScreenTexture(float s, float t);
// drawScreenQuad() with coordinates 0..1 on texture units 0 to units - 1,
// those of unit u moved by (shifts[u][0], shifts[u][1]); needs multitexture.
void drawScreenTextureUnits(int units, const float (*shifts)[2]);

// Writes one camera-facing quad: corners C - R + U, C + R + U, C + R - U,
// C - R - U for the centre C, right half-extent R and up half-extent U, as
// 12 floats to `vertices`, and `colour` four times as 16 floats to `colours`
// (skipped when null). Inline: particle systems write thousands a frame.
inline void writeFacingQuad(float* vertices, float* colours, const float centre[3], const float halfRight[3],
                            const float halfUp[3], const float colour[4]) {
    for (int i = 0; i < 3; ++i) {
        const float c = centre[i], r = halfRight[i], u = halfUp[i];
        vertices[i] = c - r + u;
        vertices[3 + i] = c + r + u;
        vertices[6 + i] = c + r - u;
        vertices[9 + i] = c - r - u;
    }
    if (!colours) return;
    for (int corner = 0; corner < 4; ++corner)
        for (int i = 0; i < 4; ++i) colours[4 * corner + i] = colour[i];
}
// Writes the texture coordinates of a quad's four corners, 8 floats.
void writeQuadTexCoords(float* texCoords, const QuadTexCoords& tex);
// Draws one camera-facing quad (corners as writeFacingQuad) in immediate
// mode, in the current colour. Counts no triangles.
void drawFacingQuad(const float centre[3], const float halfRight[3], const float halfUp[3],
                    const QuadTexCoords& tex);
// Draws `quadCount` quads from client arrays laid out as writeFacingQuad and
// writeQuadTexCoords write them (colours may be null: the current colour),
// with one glDrawArrays(GL_QUADS) under the current matrices, texture and
// blending. Inside it the vertex, texture-coordinate (unit 0) and colour
// arrays are on and every other array the engine uses is off; the
// client-array state (switches and pointers) and the current colour and
// texture coordinates are as they were afterwards. Counts nothing.
void drawQuadArrays(const float* vertices, const float* texCoords, const float* colours, int32_t quadCount);

// Quads a batch holds before it draws them. Adding to a full batch draws the
// quads it holds first, so a batch never refuses a quad.
constexpr int quadBatchCapacity = 256;

// Quads waiting to be drawn, as client arrays: 4 corners each with a
// position, texture coordinates and an RGBA colour. Owned by the caller;
// start it with beginQuadBatch().
struct QuadBatch {
    float vertices[quadBatchCapacity * 4 * 3];
    float texCoords[quadBatchCapacity * 4 * 2];
    float colours[quadBatchCapacity * 4 * 4];
    int32_t quadCount = 0;
    int32_t* trianglesDrawn = nullptr;  // += 2 per quad drawn
    int32_t* drawCalls = nullptr;       // += 1 per glDrawArrays
};

// Empties the batch and names the counters that its draws add to.
void beginQuadBatch(QuadBatch& batch, int32_t& trianglesDrawn, int32_t& drawCalls);
// Adds a quad with corners C - R + U, C + R + U, C + R - U, C - R - U for the
// centre C, right half-extent R and up half-extent U, in the current
// modelview space; with R and U along a CameraAxes it faces the camera.
void addFacingQuad(QuadBatch& batch, const float centre[3], const float halfRight[3], const float halfUp[3],
                   const float colour[4], const QuadTexCoords& tex);
// addFacingQuad() with R = halfSize * right and U = halfSize * up.
void addFacingSquare(QuadBatch& batch, const CameraAxes& axes, const float centre[3], float halfSize,
                     const float colour[4], const QuadTexCoords& tex);
// Adds the axis-aligned rectangle from (x0, y0) to (x1, y1) at z = 0 of the
// current modelview space; its top edge is y1 (with y0 < y1 under a y-up
// projection such as a PassScope of screenMatrices(), where the viewport spans -1..1).
void addScreenQuad(QuadBatch& batch, float x0, float y0, float x1, float y1, const float colour[4],
                   const QuadTexCoords& tex);
// Draws the quads held, if any, with one glDrawArrays(GL_QUADS) under the
// current matrices, texture and blending; adds to the batch's counters and
// empties it. Call it before changing state that the held quads need, and
// at the end. Inside it the vertex, texture-coordinate (unit 0) and colour
// arrays are on and every other array the engine uses is off; the
// client-array state (switches and pointers) and the current colour and
// texture coordinates are restored before it returns.
void flushQuadBatch(QuadBatch& batch);
