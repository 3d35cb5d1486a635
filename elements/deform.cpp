// cDeform; see deform.h.
//
// The scale factors multiply the mesh afresh at every step, so a factor
// above 1 grows it geometrically. Before a scale step the largest coordinate
// of each axis is measured: a step that would leave the coordinate limit, or
// give a value that is not finite, leaves the mesh as it is (the factors
// still advance). Normals are recomputed by the mesh's linear pass through a
// scratch the animator keeps.
#include "elements/deform.h"

#include <cmath>
#include <new>

#include "core/command_args.h"
#include "core/element_life.h"
#include "core/engine.h"
#include "core/keywords.h"
#include "core/numbers.h"
#include "core/slots.h"
#include "elements/element_timing.h"
#include "models/mesh.h"
#include "models/object.h"
#include "models/object_commands.h"
#include "models/object_lookup.h"
#include "script/command.h"

namespace {

// In test order: the first keyword found in the name decides.
// clang-format off
#define DEFORM_KEYWORDS(X)                                                            \
    X(K_ACTIVE, "active", 1, 1) X(K_OBJECT, "object", 2, 2) X(K_SPEED, "speed", 1, 1) \
    X(K_SPIN, "spin", 3, 3) X(K_POSITION, "position", 3, 3) X(K_BLEND, "blend", 4, 4) \
    X(K_SCALE, "scale", 4, 4)
// clang-format on
COMMAND_TABLE(DeformKeyword, deformKeywords, DEFORM_KEYWORDS);

// The first step of a new animator is due this long after its creation.
constexpr int32_t firstStepDelayMs = 10;

// Whether multiplying every vertex by `factor` keeps each coordinate finite
// and within the limit. Float products are monotonic in the magnitude, so
// the largest magnitude of each axis decides; a NaN coordinate refuses.
bool scaleFits(const cObject& o, const float factor[3]) {
    float largest[3] = {0, 0, 0};
    for (int si = 0; si < o.surfaceCount; ++si) {
        const Surface& s = o.surfaces[si];
        for (int v = 0; v < s.vertexCount; ++v)
            for (int a = 0; a < 3; ++a) {
                const float m = std::fabs(s.vertices[3 * v + a]);
                if (m > largest[a] || m != m) largest[a] = m;  // a NaN stays
            }
    }
    for (int a = 0; a < 3; ++a)
        if (!(largest[a] * std::fabs(factor[a]) <= deformCoordinateLimit) || !std::isfinite(factor[a]))
            return false;
    return true;
}

void scale(const Engine& e, cDeform& d, cObject& o) {
    for (float& f : d.scaleFactor)
        if (f != 0.0f) f += d.scaleStep;  // a zero factor stays zero; a NaN counts as non-zero
    if (!scaleFits(o, d.scaleFactor)) return;
    if (!d.normals) d.normals = new (std::nothrow) NormalScratch;
    scaleMesh(e, o, d.scaleFactor[0], d.scaleFactor[1], d.scaleFactor[2], d.normals);
}

// The first material's diffuse colour plus the step, into every material:
// red, green and blue as "diffuse" sets them, the alpha as "blend" does.
void shiftColour(const cDeform& d, cObject& o) {
    if (o.surfaceCount < 1 || o.surfaces[0].materialCount < 1) return;
    const float* c = o.surfaces[0].materials[0].diffuse;
    const float next[4] = {c[0] + d.colourStep[0], c[1] + d.colourStep[1], c[2] + d.colourStep[2],
                           c[3] + d.colourStep[3]};
    setObjectDiffuse(o, next[0], next[1], next[2]);
    setObjectOpacity(o, next[3]);
}

// Spin and move in script space (z negated as the object stores it), then
// one matrix update.
void turnAndMove(const cDeform& d, cObject& o) {
    float rotation[3], position[3];
    for (int a = 0; a < 3; ++a) {
        const float sign = a == 2 ? -1.0f : 1.0f;
        rotation[a] = sign * o.rotation[a] + d.spinStep[a];
        position[a] = sign * o.position[a] + d.moveStep[a];
    }
    placeObject(o, d.moving ? position : nullptr, d.spinning ? rotation : nullptr);
}

}  // namespace

int createDeform(Engine& e, int32_t objectIndex) {
    return createSlotElement(e.deforms, e.deformCount, [&](cDeform& d) {
        d.engine = &e;
        d.objectIndex = clampToInt16(objectIndex);
        const int64_t first = int64_t{e.clock} + firstStepDelayMs;
        d.nextTick = first > INT32_MAX ? INT32_MAX : static_cast<int32_t>(first);
    });
}

void deleteDeform(Engine& e, int32_t slot) {
    deleteSlotElement(e.deforms, e.deformCount, slot, [](cDeform& d) {
        if (d.normals) releaseNormalScratch(*d.normals);
        delete d.normals;
    });
}

int runDeformCommand(Engine&, cDeform& d, const Command& c, int32_t& out) {
    out = 0;
    const CommandArgs p = elementArgs(c);
    switch (matchKeyword(c.name, deformKeywords)) {
        case K_ACTIVE:
            d.active = p.on(0);
            break;
        case K_OBJECT:
            d.objectIndex = clampToInt16(p.i(0));
            d.stepMs = clampToInt16(p.i(1));
            break;
        case K_SPEED:
            d.stepMs = clampToInt16(p.i(0));
            break;
        case K_SPIN:
            for (int a = 0; a < 3; ++a) d.spinStep[a] = p.f(a);
            d.spinning = true;
            break;
        case K_POSITION:
            for (int a = 0; a < 3; ++a) d.moveStep[a] = p.f(a);
            d.moving = true;
            break;
        case K_BLEND:
            for (int a = 0; a < 4; ++a) d.colourStep[a] = p.f(a);
            d.blending = 1;
            break;
        case K_SCALE:
            // A NaN would spread through the whole mesh: refused.
            for (int a = 0; a < 4; ++a)
                if (std::isnan(p.f(a))) return 0;
            for (int a = 0; a < 3; ++a) d.scaleFactor[a] = p.f(a);
            d.scaleStep = p.f(3);
            d.scaling = true;
            break;
        default:
            return 1;
    }
    return 0;
}

void stepDeform(Engine& e, cDeform& d) {
    if (!d.active) return;
    cObject* o = objectAt(e, d.objectIndex);
    if (!o || !o->active) return;
    const DueSteps due = stepsDue(e.clock, e.stepsSince, d.nextTick, d.stepMs);
    for (int32_t j = 0; j < due.count; ++j) {
        if (d.scaling) scale(e, d, *o);
        if (d.blending) shiftColour(d, *o);
        if (d.spinning || d.moving) turnAndMove(d, *o);
    }
}

void runDeforms(Engine& e) {
    slotsOf(e.deforms, e.deformCount).each([&](cDeform& d) { stepDeform(e, d); });
}

KeywordList deformCommandKeywords() { return keywordList(deformKeywords, deformKeywordsValues); }
