// Column-major matrix helpers; see matrix.h.
#include "core/matrix.h"

#include <cmath>
#include <cstring>
#include <utility>

// Builds and combines 4 x 4 transforms held as 16 floats, with element (row, col) at index col * 4
// + row. Translate, rotate and scale change their matrix in place by multiplying on the right, so
// the step added last acts on a point first. Products, transformed points and inverses are worked
// out in local storage and copied out at the end, so input and output may share memory.
void matrixIdentity(float out[16]) {
    static const float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(out, id, sizeof id);
}

void matrixMultiply(const float a[16], const float b[16], float out[16]) {
    float r[16];
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            // Row of a times column of b: k walks across a in steps of 4 and down b in steps of 1.
            for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[col * 4 + k];
            r[col * 4 + row] = s;
        }
    std::memcpy(out, r, sizeof r);
}

void matrixTranslate(float m[16], float x, float y, float z) {
    float t[16];
    matrixIdentity(t);
    // Indices 12 to 14 are the top three rows of the fourth column.
    t[12] = x;
    t[13] = y;
    t[14] = z;
    matrixMultiply(m, t, m);
}

void matrixRotate(float m[16], float degrees, float x, float y, float z) {
    float len = std::sqrt(x * x + y * y + z * z);
    // A zero axis has no direction; m stays as it is and the divisions below are avoided.
    if (len == 0) return;
    x /= len;
    y /= len;
    z /= len;
    float a = degrees * static_cast<float>(M_PI) / 180.0f;
    float c = std::cos(a), s = std::sin(a), ic = 1 - c;
    // Written column by column. For 90 degrees about z, c is 0 and s is 1, so the first column is
    // (0, 1, 0) and the x axis turns onto y.
    float r[16] = {x * x * ic + c,
                   y * x * ic + z * s,
                   x * z * ic - y * s,
                   0,
                   x * y * ic - z * s,
                   y * y * ic + c,
                   y * z * ic + x * s,
                   0,
                   x * z * ic + y * s,
                   y * z * ic - x * s,
                   z * z * ic + c,
                   0,
                   0,
                   0,
                   0,
                   1};
    matrixMultiply(m, r, m);
}

void matrixScale(float m[16], float x, float y, float z) {
    // Scaling the first three columns equals multiplying by a diagonal matrix; the translation
    // column is unchanged.
    for (int i = 0; i < 4; ++i) {
        m[i] *= x;
        m[4 + i] *= y;
        m[8 + i] *= z;
    }
}

void matrixTransformPoint(const float m[16], const float p[3], float out[3]) {
    float r[3];
    for (int i = 0; i < 3; ++i) r[i] = m[i] * p[0] + m[4 + i] * p[1] + m[8 + i] * p[2] + m[12 + i];
    std::memcpy(out, r, sizeof r);
}

bool matrixInvert(const float m[16], float out[16]) {
    // Gauss-Jordan elimination with partial pivoting on a double copy.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // The left half holds m by rows and the right half the identity, which the row steps
            // turn into the inverse.
            a[r][c] = m[c * 4 + r];
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        // Only an exact zero counts as singular, and out has not been written yet.
        if (a[pivot][c] == 0.0) return false;
        for (int k = 0; k < 8; ++k) std::swap(a[c][k], a[pivot][k]);
        // Kept in a variable because the loop overwrites a[c][c] itself at k == c.
        double d = a[c][c];
        for (int k = 0; k < 8; ++k) a[c][k] /= d;
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            // Saved for the same reason: a[r][c] becomes zero partway through the loop.
            double f = a[r][c];
            for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[c * 4 + r] = static_cast<float>(a[r][c + 4]);
    return true;
}
