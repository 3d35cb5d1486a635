// Debug overlays; see debug_overlays.h.
//
// Labels are drawn at 1/100 of the font's size in world units (1/5 for the
// animator keys), so those of views 1 to 3 are readable only near the
// camera. Views 2 and 3 label every vertex or face: their labels go out as
// one batch of glyph quads per object instead of a draw per label.
#include "engine/debug_overlays.h"

#include <GL/gl.h>

#include <cstdio>

#include "core/engine.h"
#include "core/pass_state.h"
#include "core/quads.h"
#include "core/slots.h"
#include "elements/framer.h"
#include "engine/frame_profile.h"
#include "models/object.h"
#include "resources/font.h"

namespace {

constexpr float labelScale = 0.01f;
constexpr float keyLabelScale = 0.2f;
// Labels are formatted into buffers of this size; the longest, three
// int32 values with separators, takes 36 bytes.
constexpr int labelCapacity = 48;

// The five strips that together cover the twelve edges.
constexpr int wireStrips[5][5] = {
    {0, 1, 2, 3, 0}, {4, 5, 1, 0, 4}, {1, 5, 6, 2, 1}, {4, 0, 3, 7, 4}, {5, 4, 7, 6, 5},
};

void drawBoxes(Engine& e) {
    slotsOf(e.objects, e.objectCount).each([&](cObject& o) {
        for (int32_t k = 0; k < o.surfaceCount; ++k) {
            const Surface& s = o.surfaces[k];
            glColor3f(0, 0.5f, 0);
            drawWireBox(s.worldBox);
            char label[labelCapacity];
            std::snprintf(label, sizeof label, "%d", k);
            drawText(e, s.worldBox[0][0], s.worldBox[0][1], s.worldBox[0][2], labelScale, labelScale, label,
                     0.5f, 0.5f, 0.5f, 1);
        }
        glColor3f(1, 1, 0);
        drawWireBox(o.worldBox);
    });
}

// Labels of one object under its transform, with blending on and culling
// off, as one batch; `label` formats the labels of one visible surface into
// the batch.
template <typename LabelSurface>
void labelObjects(Engine& e, const float colour[4], LabelSurface label) {
    if (!beginText(e)) return;
    glColor4fv(colour);
    PassState state;
    state.blend = Switch::on;
    state.cullFace = Switch::off;
    slotsOf(e.objects, e.objectCount).each([&](cObject& o) {
        pushTransform(e, o);
        PassScope scope(state);
        QuadBatch batch;
        beginQuadBatch(batch, e.trianglesDrawn, e.drawCalls);
        for (int32_t k = 0; k < o.surfaceCount; ++k)
            if (o.surfaces[k].visible) label(batch, k, o.surfaces[k]);
        flushQuadBatch(batch);
        glPopMatrix();
    });
}

void drawVertexNumbers(Engine& e) {
    const float colour[4] = {0, 0.5f, 0, 1};
    labelObjects(e, colour, [&](QuadBatch& batch, int32_t k, const Surface& s) {
        char label[labelCapacity];
        for (int32_t v = 0; v < s.vertexCount; ++v) {
            std::snprintf(label, sizeof label, "%d-%d", k, v);
            addTextQuads(e, batch, s.vertices + 3 * v, labelScale, labelScale, label, colour);
        }
    });
}

void drawFaceNumbers(Engine& e) {
    const float colour[4] = {0.5f, 0.5f, 0, 1};
    labelObjects(e, colour, [&](QuadBatch& batch, int32_t k, const Surface& s) {
        char label[labelCapacity];
        for (int32_t m = 0; m < s.materialCount; ++m) {
            const Material& mat = s.materials[m];
            for (int32_t f = 0; f < mat.faceCount; ++f) {
                const int32_t first = mat.indices[3 * f];
                if (first >= s.vertexCount) continue;
                std::snprintf(label, sizeof label, "%d,%d,%d", k, m, f);
                addTextQuads(e, batch, s.vertices + 3 * first, labelScale, labelScale, label, colour);
            }
        }
    });
}

void drawAnimatorPaths(Engine& e) {
    PassState state;
    state.depthTest = Switch::on;
    state.blend = Switch::on;
    state.cullFace = Switch::off;
    slotsOf(e.framers, e.framerCount).each([&](cFramer& f) {
        PassScope scope(state);
        // Any negative target drives the camera (see framer.h).
        const bool camera = f.target < 0;
        if (camera)
            glColor4f(1, 1, 0, 1);
        else
            glColor4f(0, 1, 0, 1);
        glDisable(GL_TEXTURE_2D);
        glBegin(GL_LINE_STRIP);
        for (int32_t n = 0; n < f.keyCount; ++n) {
            const float* p = f.keys[n].position;
            glVertex3f(p[0], p[1], -p[2]);
        }
        glEnd();
        glEnable(GL_TEXTURE_2D);
        char label[labelCapacity];
        for (int32_t n = 0; n < f.keyCount; ++n) {
            const float* p = f.keys[n].position;
            if (camera)
                std::snprintf(label, sizeof label, "cam pos %d", n);
            else
                std::snprintf(label, sizeof label, "obj %d pos %d", f.target, n);
            drawText(e, p[0], p[1], -p[2], keyLabelScale, keyLabelScale, label, 1, 1, 1, 1);
        }
    });
}

}  // namespace

void drawWireBox(const float c[8][3]) {
    PassState state;
    state.cullFace = Switch::off;
    state.depthTest = Switch::off;
    state.texture2D = Switch::off;
    PassScope scope(state);
    for (const auto& strip : wireStrips) {
        glBegin(GL_LINE_STRIP);
        for (int corner : strip) glVertex3fv(c[corner]);
        glEnd();
    }
}

void drawDebugOverlays(Engine& e) {
    PassState state;
    state.depthTest = Switch::off;
    state.cullFace = Switch::off;
    state.blend = Switch::on;
    state.depthMask = Switch::off;
    state.lighting = Switch::off;
    // drawText leaves its own blend function; the scope gives back the one found.
    state.blendFunc = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    state.groups = SAVE_CURRENT;
    PassScope scope(state);
    switch (e.debugView) {
        case 1:
            drawBoxes(e);
            break;
        case 2:
            drawVertexNumbers(e);
            break;
        case 3:
            drawFaceNumbers(e);
            break;
        case 4:
            drawAnimatorPaths(e);
            break;
        case profileOverlayView:
            drawProfileOverlay(e);
            break;
        default:
            break;
    }
}

void debugOverlayPass(Engine& e) {
    if (e.debugView != 0) drawDebugOverlays(e);
}
