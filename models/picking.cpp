// Picking and camera collision; see picking.h.
#include "models/picking.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "core/engine.h"
#include "core/slots.h"
#include "models/object.h"

namespace {

struct Box {
    // Starts inside out, so that the first corner within ±65535 sets both bounds.
    float min[3] = {65535.0f, 65535.0f, 65535.0f};
    float max[3] = {-65535.0f, -65535.0f, -65535.0f};
};

// Axis-aligned box of eight corners, grown by 1 on every side.
Box boundsOf(const float corners[8][3]) {
    Box b;
    for (int i = 0; i < 8; ++i)
        for (int a = 0; a < 3; ++a) {
            if (corners[i][a] < b.min[a]) b.min[a] = corners[i][a];
            if (corners[i][a] > b.max[a]) b.max[a] = corners[i][a];
        }
    for (int a = 0; a < 3; ++a) {
        // The margin also gives a flat box some depth: a wall with x = 5 at all eight corners
        // spans 4 to 6.
        b.min[a] -= 1.0f;
        b.max[a] += 1.0f;
    }
    return b;
}

bool containsInclusive(const Box& b, const double p[3]) {
    for (int a = 0; a < 3; ++a)
        if (p[a] < b.min[a] || p[a] > b.max[a]) return false;
    return true;
}

bool containsStrictly(const Box& b, float x, float y, float z) {
    const float p[3] = {x, y, z};
    // Negating the whole test makes a NaN coordinate count as outside. A point exactly on a face
    // is outside too.
    for (int a = 0; a < 3; ++a)
        if (!(p[a] > b.min[a] && p[a] < b.max[a])) return false;
    return true;
}

bool isPickable(const cObject* o) { return o && o->active && o->visible && !o->emptyBox; }

}  // namespace

void capturePickDepth(Engine& e) {
    glReadPixels(e.windowWidth / 2, e.windowHeight / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &e.pickDepth);
}

int pickObject(Engine& e) {
    double modelview[16], projection[16], p[3];
    for (int i = 0; i < 16; ++i) modelview[i] = e.viewMatrix[i];
    // The projection is read at the time of the call, so it must still be the one the frame was
    // drawn with.
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    // Unprojecting fails when the combined matrix cannot be inverted; that counts as no hit.
    if (gluUnProject(e.windowWidth * 0.5, e.windowHeight * 0.5, e.pickDepth, modelview, projection,
                     e.viewport, &p[0], &p[1], &p[2]) != GL_TRUE)
        return -1;
    return slotsOf(e.objects, e.objectCount).find([&](const cObject& o) {
        return isPickable(&o) && containsInclusive(boundsOf(o.worldBox), p);
    });
}

void resolveCameraCollision(Engine& e, const float before[3]) {
    // cameraPos holds the negated eye position, hence the minus signs in the box tests below.
    // Writing through n moves the camera itself.
    float* n = e.cameraPos;
    const float* o = before;
    // The first visible surface box, in slot order, that the new eye enters.
    const Surface* hit = nullptr;
    // The search serves only to stop at the first hit; its returned index is dropped.
    slotsOf(e.objects, e.objectCount).find([&](const cObject& obj) {
        if (!obj.active || !obj.visible) return false;
        for (int s = 0; s < obj.surfaceCount && !hit; ++s) {
            const Surface& surface = obj.surfaces[s];
            if (surface.visible && !surface.emptyBox &&
                containsStrictly(boundsOf(surface.worldBox), -n[0], -n[1], -n[2]))
                hit = &surface;
        }
        return hit != nullptr;
    });
    if (!hit) return;
    Box b = boundsOf(hit->worldBox);
    // Each axis is tried alone from the old position, so the camera slides along a wall. With a
    // grown box of x 4 to 6, y 0 to 10 and z 0 to 10, an eye going from (3, 5, 5) to (5, 6, 5)
    // gets x back to 3, since (5, 5, 5) is inside, but keeps y = 6, since (3, 6, 5) is not.
    if (containsStrictly(b, -n[0], -o[1], -o[2])) n[0] = o[0];
    if (containsStrictly(b, -o[0], -n[1], -o[2])) n[1] = o[1];
    if (containsStrictly(b, -o[0], -o[1], -n[2])) n[2] = o[2];
}
