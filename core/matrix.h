// Column-major 4 x 4 matrices as OpenGL stores them, for the few transforms
// the engine computes on the CPU (object matrices, frusta, tests).
#pragma once

// out := identity.
void matrixIdentity(float out[16]);
// out := a * b (OpenGL order: b is applied to a vertex first). out may alias a or b.
void matrixMultiply(const float a[16], const float b[16], float out[16]);
// m := m * T(x, y, z), like glTranslatef.
void matrixTranslate(float m[16], float x, float y, float z);
// m := m * R(degrees about the axis), like glRotatef.
void matrixRotate(float m[16], float degrees, float x, float y, float z);
// m := m * S(x, y, z), like glScalef.
void matrixScale(float m[16], float x, float y, float z);
// out := m * (p, 1), the w row ignored.
void matrixTransformPoint(const float m[16], const float p[3], float out[3]);
// Inverse of a general matrix; false (out untouched) when it is singular.
bool matrixInvert(const float m[16], float out[16]);
