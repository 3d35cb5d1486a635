// cShadow; see shadow.h.
//
// Silhouettes. For each light, the light is taken into the frame of the
// placing object (rotation transposed, translation removed) and every
// triangle is marked as facing it when its face normal points to the light
// as seen from the object's origin. An edge of a facing triangle is on the
// silhouette when the triangle across it does not face the light or there
// is none (edges between material groups have none). Each silhouette edge
// P-Q gives the quad P, Pe, Qe, Q with Pe = P + (P - L) * extrusion, wound
// so that its front faces outward. The volume has no caps: the depth-pass
// count needs none, and it is wrong (known, kept) while the camera is
// inside a volume.
//
// Objects are looked up by slot at every use and may be missing or
// replaced: a shadow whose object is gone draws nothing and drops its
// volume; an object that takes the slot later starts with its `update`
// flag set, so its own volume is built at the next draw.
#include "effects/shadow.h"

#include <new>

#include "core/command_args.h"
#include "core/element_life.h"
#include "core/engine.h"
#include "core/gl_entry.h"
#include "core/keywords.h"
#include "core/numbers.h"
#include "core/pass_state.h"
#include "core/quads.h"
#include "core/slots.h"
#include "effects/stencil_state.h"
#include "elements/light.h"
#include "models/adjacency.h"
#include "models/object.h"
#include "models/object_lookup.h"
#include "script/command.h"

namespace {

// In test order: the first keyword found in the name decides. Each entry
// gives the fewest and most values its handler reads; "active" only
// switches on and takes its usual flag, unread.
// clang-format off
#define SHADOW_KEYWORDS(X)                                                                \
    X(K_DEFOBJ, "defobj", 2, 2) X(K_ACTIVE, "active", 0, 1) X(K_COLOR, "color", 4, 4)     \
    X(K_NOLIGHT, "nolight", 1, 1) X(K_VOLUME, "volume", 1, 1) X(K_SETLEN, "setlen", 1, 1)
// clang-format on
COMMAND_TABLE(ShadowKeyword, shadowKeywords, SHADOW_KEYWORDS);

float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Both objects of the shadow, or false when either slot is empty.
bool shadowObjects(const Engine& e, const cShadow& s, cObject** mesh, cObject** place) {
    *mesh = objectAt(e, s.meshObject);
    *place = objectAt(e, s.transformObject);
    return *mesh && *place;
}

void dropVolume(cShadow& s) {
    if (s.displayList != 0) glDeleteLists(s.displayList, 1);
    s.displayList = 0;
}

// The quads of one material group for the light at `lo` (object space).
int traceGroup(const Surface& surface, Material& m, const float lo[3], float extrusion, SilhouetteSink sink,
               void* user) {
    TriangleAdjacency* adjacency = m.adjacency;
    if (!adjacency || !m.indices || !m.faceNormals || !surface.vertices) return 0;
    for (int32_t t = 0; t < m.faceCount; ++t) adjacency[t].facesLight = dot3(m.faceNormals + 3 * t, lo) > 0;
    int quads = 0;
    for (int32_t t = 0; t < m.faceCount; ++t) {
        if (!adjacency[t].facesLight) continue;
        for (int edge = 0; edge < 3; ++edge) {
            const int32_t n = adjacency[t].neighbour[edge];
            if (n >= 0 && adjacency[n].facesLight) continue;
            const int32_t p = m.indices[3 * t + edge], q = m.indices[3 * t + (edge + 1) % 3];
            if (p >= surface.vertexCount || q >= surface.vertexCount) continue;
            float quad[4][3];
            for (int i = 0; i < 3; ++i) {
                const float pi = surface.vertices[3 * p + i], qi = surface.vertices[3 * q + i];
                quad[0][i] = pi;
                quad[1][i] = pi + (pi - lo[i]) * extrusion;
                quad[2][i] = qi + (qi - lo[i]) * extrusion;
                quad[3][i] = qi;
            }
            sink(user, quad);
            ++quads;
        }
    }
    return quads;
}

static_assert(shadowLightCapacity == lightCapacity, "a shadow notes every light");

// Emits a quad and grows the box (float[2][3]) in `user` around it.
void emitVertices(void* user, const float quad[4][3]) {
    auto* box = static_cast<float(*)[3]>(user);
    for (int k = 0; k < 4; ++k) {
        glVertex3fv(quad[k]);
        for (int i = 0; i < 3; ++i) {
            box[0][i] = quad[k][i] < box[0][i] ? quad[k][i] : box[0][i];
            box[1][i] = quad[k][i] > box[1][i] ? quad[k][i] : box[1][i];
        }
    }
}

// The lights that cast for `s`: position and 1 for each, zeros for none.
void castingLights(const Engine& e, const cShadow& s, float out[shadowLightCapacity][4]) {
    for (int l = 0; l < lightCapacity; ++l) {
        const cLight* light = l < e.lightCount ? e.lights[l] : nullptr;
        const bool casts = light && (light->active || s.allLights);
        for (int i = 0; i < 3; ++i) out[l][i] = casts ? light->position[i] : 0.0f;
        out[l][3] = casts ? 1.0f : 0.0f;
    }
}

bool lightsChanged(const Engine& e, const cShadow& s) {
    float now[shadowLightCapacity][4];
    castingLights(e, s, now);
    for (int l = 0; l < shadowLightCapacity; ++l)
        for (int i = 0; i < 4; ++i)
            if (now[l][i] != s.lightsBuilt[l][i]) return true;
    return false;
}

// Counts one volume into the stencil: front faces up, back faces down
// (unless only the front is wanted), in one draw with separate and
// wrapping stencil operations, else in two; only within the volume's rectangle on screen,
// which it adds to `touched`. Rebuilds it first when its placing object
// moved or its lights changed.
void drawVolume(Engine& e, cShadow& s, ScreenRect& touched) {
    if (!s.active || !e.stencilEffects) return;
    cObject *mesh, *place;
    if (!shadowObjects(e, s, &mesh, &place)) {
        dropVolume(s);
        return;
    }
    // A volume not built yet waits for its object to change or "defobj".
    if (place->update || (s.displayList != 0 && lightsChanged(e, s))) buildShadowVolume(e, s);
    if (s.displayList == 0) return;
    PassScope scope(stencilState());
    pushTransform(e, *place);
    float corners[8][3];
    for (int c = 0; c < 8; ++c)
        for (int i = 0; i < 3; ++i) corners[c][i] = s.bounds[(c >> i) & 1][i];
    const ScreenRect rect = cornersOnScreen(corners, 8);
    if (emptyRect(rect)) {
        glPopMatrix();
        return;
    }
    touched = unite(touched, rect);
    scissorTo(rect);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDepthFunc(GL_LESS);
    glFrontFace(GL_CCW);
    glDisable(GL_BLEND);
    glEnable(GL_STENCIL_TEST);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilFunc(GL_ALWAYS, 1, ~0u);
    // Wrapping counts do not depend on the order of the faces; saturating
    // ones keep the two passes.
    if (!s.frontOnly && e.separateStencil && e.stencilWrap) {
        glDisable(GL_CULL_FACE);
        glEntry.glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, stencilIncrement(e));
        glEntry.glStencilOpSeparate(GL_BACK, GL_KEEP, GL_KEEP, stencilDecrement(e));
        glCallList(s.displayList);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);  // both faces again
    } else {
        glStencilOp(GL_KEEP, GL_KEEP, stencilIncrement(e));
        glCallList(s.displayList);
        if (!s.frontOnly) {
            glFrontFace(GL_CW);
            glStencilOp(GL_KEEP, GL_KEEP, stencilDecrement(e));
            glCallList(s.displayList);
        }
    }
    glDisable(GL_BLEND);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_STENCIL_TEST);
    glPopMatrix();
}

// One translucent quad over the rectangle the volumes touched, drawn where
// the count is not 0.
void darken(const float colour[4], const ScreenRect& touched) {
    if (emptyRect(touched)) return;
    PassScope scope(stencilState());
    scissorTo(touched);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDepthFunc(GL_LEQUAL);
    glPolygonMode(GL_FRONT, GL_FILL);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_NOTEQUAL, 0, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glColor4fv(colour);
    glFrontFace(GL_CW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    drawScreenQuad();
    glDisable(GL_BLEND);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_STENCIL_TEST);
}

}  // namespace

int createShadow(Engine& e, int32_t a, int32_t b) {
    return createSlotElement(e.shadows, e.shadowCount, [&](cShadow& s) {
        s.engine = &e;
        s.transformObject = a;
        const int16_t narrowed = clampToInt16(b);
        s.meshObject = narrowed < 0 ? a : narrowed;
        if (cObject* mesh = objectAt(e, s.meshObject)) prepareAdjacency(*mesh);
    });
}

void deleteShadow(Engine& e, int32_t slot) {
    deleteSlotElement(e.shadows, e.shadowCount, slot, [](cShadow& s) { dropVolume(s); });
}

int runShadowCommand(Engine& e, cShadow& s, const Command& c, int32_t& out) {
    out = 0;
    const CommandArgs a = elementArgs(c);
    switch (matchKeyword(c.name, shadowKeywords)) {
        case K_DEFOBJ:
            s.transformObject = a.i(0);
            s.meshObject = a.i(1) < 0 ? a.i(0) : a.i(1);
            if (cObject* mesh = objectAt(e, s.meshObject)) prepareAdjacency(*mesh);
            buildShadowVolume(e, s);
            break;
        case K_ACTIVE:
            // The value is not read: the command only switches on.
            if (e.stencilEffects && s.meshObject >= 0 && s.meshObject < e.objectCount && e.lightCount != 0 &&
                objectAt(e, s.meshObject) && objectAt(e, s.transformObject))
                s.active = true;
            break;
        case K_COLOR:
            for (int i = 0; i < 4; ++i) s.colour[i] = a.f(i);
            break;
        case K_NOLIGHT:
            s.allLights = a.nonzero(0);
            break;
        case K_VOLUME:
            s.frontOnly = a.nonzero(0);
            break;
        case K_SETLEN:
            s.extrusion = a.i(0);
            break;
        default:
            return 1;
    }
    return 0;
}

int traceSilhouette(Engine& e, const cShadow& s, SilhouetteSink sink, void* user) {
    cObject *mesh, *place;
    if (!shadowObjects(e, s, &mesh, &place)) return 0;
    prepareAdjacency(*mesh);
    const float* m = place->modelMatrix;
    const float extrusion = static_cast<float>(s.extrusion);
    int quads = 0;
    for (int l = 0; l < e.lightCount && l < lightCapacity; ++l) {
        const cLight* light = e.lights[l];
        if (!light || !(light->active || s.allLights)) continue;
        const float d[3] = {light->position[0] - m[12], light->position[1] - m[13],
                            light->position[2] - m[14]};
        const float lo[3] = {dot3(m, d), dot3(m + 4, d), dot3(m + 8, d)};
        for (int si = 0; si < mesh->surfaceCount && mesh->surfaces; ++si) {
            const Surface& surface = mesh->surfaces[si];
            for (int k = 0; k < surface.materialCount && surface.materials; ++k)
                quads += traceGroup(surface, surface.materials[k], lo, extrusion, sink, user);
        }
    }
    return quads;
}

void buildShadowVolume(Engine& e, cShadow& s) {
    if (!s.active) return;
    cObject *mesh, *place;
    if (!shadowObjects(e, s, &mesh, &place)) {
        dropVolume(s);
        return;
    }
    dropVolume(s);
    castingLights(e, s, s.lightsBuilt);
    s.displayList = glGenLists(1);
    if (s.displayList == 0) return;
    float box[2][3] = {{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
    glNewList(s.displayList, GL_COMPILE);
    glBegin(GL_QUADS);
    const int quads = traceSilhouette(e, s, emitVertices, box);
    glEnd();
    glEndList();
    for (int i = 0; i < 3; ++i) {
        // No quad: the box shrinks to the origin.
        s.bounds[0][i] = quads > 0 ? box[0][i] : 0.0f;
        s.bounds[1][i] = quads > 0 ? box[1][i] : 0.0f;
    }
    e.trianglesDrawn += 2 * quads;
}

void drawShadows(Engine& e) {
    if (!e.stencilEffects || e.shadowCount == 0) return;
    auto shadows = slotsOf(e.shadows, e.shadowCount);
    PassState state;
    state.depthMask = Switch::off;
    state.lighting = Switch::off;
    state.texture2D = Switch::off;
    state.fog = Switch::off;
    state.shadeModel = GL_FLAT;
    PassScope scope(state);
    int last = -1;
    ScreenRect touched{{0, 0, 0, 0}};
    shadows.each([&](int slot, cShadow& s) {
        last = slot;
        drawVolume(e, s, touched);
    });
    // One darkening for all volumes, in the colour of the last shadow.
    if (last >= 0) darken(shadows.at(last)->colour, touched);
}

KeywordList shadowCommandKeywords() { return keywordList(shadowKeywords, shadowKeywordsValues); }
