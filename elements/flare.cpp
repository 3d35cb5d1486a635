// cFlare; see flare.h.
//
// Visibility. A flare in test mode 2 is faded in and out by reading the
// depth buffer at its projected point: seen when the stored depth is at
// least the point's own. The transparent pass writes no depth, so the buffer
// holds the opaque scene throughout the pass; all reads of a frame are
// therefore made together before the first flare draws, and give the same
// answers as reads made point by point between the draws would, without
// making the rasterizer finish its work again for every point. A point
// outside the view frustum (behind the camera, too near or too far) or the
// viewport is hidden and not read. Reads and fade steps are made in the
// frame's own draw only; other draws use the counters as they stand, and
// texture views treat mode 2 as mode 1.
#include "elements/flare.h"

#include <cmath>
#include <new>

#include "core/command_args.h"
#include "core/element_life.h"
#include "core/engine.h"
#include "core/keywords.h"
#include "core/numbers.h"
#include "core/pass_state.h"
#include "core/quads.h"
#include "core/slots.h"
#include "elements/element_timing.h"
#include "models/object.h"
#include "models/object_lookup.h"
#include "resources/texture_bank.h"
#include "script/command.h"
#include "view/camera.h"

namespace {

// In test order: the first keyword found in the name decides ("offset"
// before "set").
// clang-format off
#define FLARE_KEYWORDS(X)                                                             \
    X(K_ACTIVE, "active", 1, 1) X(K_TEST, "test", 1, 1) X(K_SPEED, "speed", 1, 1)     \
    X(K_COLOR, "color", 4, 4) X(K_SIZE, "size", 1, 1) X(K_TEXTURE, "texture", 1, 1)   \
    X(K_CHANGE, "change", 1, 1) X(K_POSITION, "position", 3, 3) X(K_ADD, "add", 3, 3) \
    X(K_OFFSET, "offset", 4, 4) X(K_LENS, "lens", 4, 4) X(K_SET, "set", 1, 1)
// clang-format on
COMMAND_TABLE(FlareKeyword, flareKeywords, FLARE_KEYWORDS);

constexpr float fullTurn = 6.2831855f;

// A disc of the lens effect: at s times the flare's screen position, of
// size d; its colour is the flare's or `rgb`; `ring` forces the ring
// style (and leaves it so) or keeps it.
enum DiscRing : int8_t { RING_KEEP = -1, RING_CLEAR = 0, RING_SET = 1 };
struct LensDisc {
    float s, d;
    bool flareColour;
    float rgb[3];
    DiscRing ring;
};
struct LensSet {
    const LensDisc* discs;
    int count;
};

constexpr LensDisc set4[] = {
    {0.7f, 0.2f, true, 0, 0, 0, RING_KEEP},  {0.4f, 0.4f, true, 0, 0, 0, RING_KEEP},
    {0.2f, 0.5f, true, 0, 0, 0, RING_KEEP},  {-0.2f, 0.3f, true, 0, 0, 0, RING_KEEP},
    {-0.6f, 0.4f, true, 0, 0, 0, RING_KEEP}, {-0.8f, 0.6f, true, 0, 0, 0, RING_KEEP},
    {-1.2f, 0.3f, true, 0, 0, 0, RING_KEEP},
};
constexpr LensDisc set1[] = {
    {0.6f, 0.3f, false, 1.0f, 0.3f, 0.3f, RING_KEEP},  {0.3f, 0.6f, false, 0.8f, 0.8f, 0.3f, RING_KEEP},
    {-0.1f, 0.4f, false, 0.3f, 1.0f, 0.3f, RING_KEEP}, {-0.4f, 0.2f, false, 0.3f, 0.8f, 0.8f, RING_KEEP},
    {-0.7f, 0.5f, false, 0.3f, 0.3f, 1.0f, RING_KEEP}, {-0.9f, 0.5f, false, 0.8f, 0.3f, 0.8f, RING_KEEP},
    {1.4f, 0.2f, false, 0.3f, 0.3f, 0.8f, RING_KEEP},  {1.8f, 0.4f, false, 0.3f, 0.3f, 0.8f, RING_KEEP},
};
constexpr LensDisc set2[] = {
    {0.5f, 0.6f, false, 0.2f, 0.8f, 1.0f, RING_KEEP},  {-0.1f, 0.3f, false, 0.2f, 0.8f, 1.0f, RING_KEEP},
    {-0.5f, 0.3f, false, 0.2f, 0.8f, 1.0f, RING_KEEP}, {-0.9f, 0.6f, false, 0.2f, 0.8f, 1.0f, RING_KEEP},
    {1.2f, 0.3f, false, 0.2f, 0.8f, 1.0f, RING_KEEP},  {1.4f, 0.6f, false, 0.2f, 0.8f, 1.0f, RING_KEEP},
    {0.7f, 0.3f, false, 1.0f, 1.0f, 0.5f, RING_KEEP},  {-1.1f, 0.3f, false, 1.0f, 1.0f, 0.5f, RING_KEEP},
    {-1.0f, 1.0f, false, 1.0f, 1.0f, 0.4f, RING_KEEP},
};
constexpr LensDisc set3[] = {
    {-1.0f, 0.6f, true, 0, 0, 0, RING_CLEAR}, {-0.8f, 0.4f, true, 0, 0, 0, RING_CLEAR},
    {-0.6f, 0.6f, true, 0, 0, 0, RING_SET},   {0.4f, 0.6f, true, 0, 0, 0, RING_CLEAR},
    {0.2f, 0.8f, true, 0, 0, 0, RING_CLEAR},  {0.3f, 0.6f, true, 0, 0, 0, RING_SET},
    {1.2f, 0.4f, true, 0, 0, 0, RING_CLEAR},
};
constexpr LensDisc set5[] = {
    {-1.0f, 1.0f, false, 0.4f, 0.4f, 0.6f, RING_CLEAR}, {-0.6f, 0.5f, false, 0.3f, 0.5f, 0.2f, RING_CLEAR},
    {-0.3f, 0.4f, false, 0.0f, 0.0f, 1.0f, RING_SET},   {-0.25f, 0.2f, false, 0.3f, 0.5f, 0.2f, RING_CLEAR},
    {0.0f, 0.4f, false, 0.7f, 0.5f, 0.2f, RING_CLEAR},  {0.1f, 0.6f, false, 0.7f, 0.5f, 0.2f, RING_SET},
    {0.2f, 0.1f, false, 0.7f, 0.5f, 0.2f, RING_CLEAR},  {0.5f, 0.2f, false, 0.7f, 0.5f, 0.2f, RING_CLEAR},
    {0.7f, 0.1f, false, 0.2f, 0.5f, 0.7f, RING_CLEAR},  {1.7f, 0.3f, false, 0.4f, 0.4f, 0.6f, RING_CLEAR},
};
#define LENS_SET(discs) \
    { discs, static_cast<int>(sizeof discs / sizeof discs[0]) }
// The sets by number: set 0 is set 4 followed by set 1.
constexpr LensSet lensSets[][2] = {
    {LENS_SET(set4), LENS_SET(set1)}, {LENS_SET(set1), {nullptr, 0}}, {LENS_SET(set2), {nullptr, 0}},
    {LENS_SET(set3), {nullptr, 0}},   {LENS_SET(set4), {nullptr, 0}}, {LENS_SET(set5), {nullptr, 0}},
};
#undef LENS_SET

// The point p of the current modelview `m` in window coordinates under the
// projection and the engine's viewport, as gluProject computes them. False
// when it lies outside the view frustum.
bool projectPoint(const Engine& e, const double projection[16], const float m[16], const float p[3],
                  double win[3]) {
    double eye[4], clip[4];
    for (int r = 0; r < 4; ++r) eye[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
    for (int r = 0; r < 4; ++r)
        clip[r] = projection[r] * eye[0] + projection[4 + r] * eye[1] + projection[8 + r] * eye[2] +
                  projection[12 + r] * eye[3];
    const double w = clip[3];
    const bool inside =
        w > 0 && std::fabs(clip[0]) <= w && std::fabs(clip[1]) <= w && std::fabs(clip[2]) <= w;
    const double inv = w != 0 ? 1.0 / w : 0.0;
    win[0] = e.viewport[0] + e.viewport[2] * (clip[0] * inv + 1) * 0.5;
    win[1] = e.viewport[1] + e.viewport[3] * (clip[1] * inv + 1) * 0.5;
    win[2] = (clip[2] * inv + 1) * 0.5;
    return inside;
}

// The test mode of this draw: mode 2 reads the depth buffer, which texture
// views (and engines without the read-back) leave to mode 1.
int32_t drawMode(const Engine& e, const cFlare& f) {
    if (f.testMode == FLARE_OCCLUDED && (e.renderingView || !e.flareOcclusion)) return FLARE_DEPTH;
    return f.testMode;
}

// Calls visit(k, modelview) for every point of the flare drawn in this draw,
// with `position` set to the point and the modelview it is drawn under
// current. The object and each point are looked up now: the object may be
// gone or replaced.
template <typename Visit>
void eachPoint(Engine& e, cFlare& f, Visit visit) {
    float m[16];
    if (f.objectIndex == -1) {
        if (f.testMode != FLARE_ON_TOP && !pointInFrustum(e, f.position)) return;
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        visit(0, m);
        return;
    }
    const cObject* o = objectAt(e, f.objectIndex);
    if (!o || !o->visible || !o->active) return;
    pushTransform(e, *o);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    for (int k = 0; k < f.emitPointCount; ++k) {
        const Surface* s = surfaceAt(e, f.objectIndex, f.emitPoints[k][0]);
        const float* v = vertexAt(e, f.objectIndex, f.emitPoints[k][0], f.emitPoints[k][1]);
        if (!s || !s->visible || !v) continue;
        for (int a = 0; a < 3; ++a) f.position[a] = v[a] + f.emitOffsets[k][a];
        visit(k, m);
    }
    glPopMatrix();
}

// The texture of the current list entry; 0 (untextured) for an empty list
// or a bad slot.
GLuint currentTexture(const Engine& e, const cFlare& f) {
    if (f.textureIndex < 0 || f.textureIndex >= f.textureCount) return 0;
    return elementTexture(e, f.textureList[f.textureIndex]);
}

void drawDisc(const cFlare& f, const LensDisc& disc, bool ring, double cx, double cy, float fade) {
    const float* rgb = disc.flareColour ? f.colour : disc.rgb;
    const float lit[4] = {rgb[0], rgb[1], rgb[2], fade / 2};
    const float dark[4] = {0, 0, 0, 0};
    const float x = static_cast<float>(disc.s * cx), y = static_cast<float>(disc.s * cy);
    const float radius = disc.d * fade;
    glBegin(GL_TRIANGLE_FAN);
    glColor4fv(ring ? lit : dark);
    glVertex2f(x, y);
    glColor4fv(ring ? dark : lit);
    // Rim vertices while the angle, summed in single precision, is below a
    // full turn: six segments end just below it and close the fan, four end
    // on it and leave the last one open. Never more than segments + 1.
    const float step = fullTurn / static_cast<float>(f.segments);
    float theta = 0.0f;
    for (int n = 0; n <= f.segments && theta < fullTurn; ++n, theta += step)
        glVertex2f(std::sin(theta) * radius + x, std::cos(theta) * radius + y);
    glEnd();
}

// The glare tint and the discs, in normalised device coordinates, for the
// point at `position` under the modelview `m`.
void drawLens(Engine& e, cFlare& f, const double projection[16], const float m[16]) {
    if (e.viewport[2] <= 0 || e.viewport[3] <= 0) return;
    double win[3];
    projectPoint(e, projection, m, f.position, win);
    const double cx = (win[0] - e.viewport[0]) / e.viewport[2] * 2 - 1;
    const double cy = (win[1] - e.viewport[1]) / e.viewport[3] * 2 - 1;
    const double dist = std::sqrt(cx * cx + cy * cy);
    const float fade = static_cast<float>((1.2 - dist) * f.colour[3] * f.lensIntensity);

    PassState state = screenMatrices();
    state.depthTest = Switch::off;
    state.texture2D = Switch::off;
    state.frontFace = GL_CW;
    state.shadeModel = GL_SMOOTH;
    PassScope scope(state);
    if (f.glare != 0.0f) {
        glColor4f(f.colour[0], f.colour[1], f.colour[2], f.glare * fade);
        drawScreenQuad();
    }
    if (f.lensSet >= 0 && f.lensSet < static_cast<int>(sizeof lensSets / sizeof lensSets[0]))
        for (const LensSet& part : lensSets[f.lensSet])
            for (int i = 0; i < part.count; ++i) {
                const LensDisc& disc = part.discs[i];
                if (disc.ring != RING_KEEP) f.ringStyle = disc.ring == RING_SET;
                drawDisc(f, disc, f.ringStyle, cx, cy, fade);
            }
}

// The alpha of point k in this draw; 0 skips it. In mode 2 the frame's own
// draw takes the point's read and, once the fade step is due (decided at the
// first point and then for every point of the draw), steps its counter.
float visibilityAlpha(Engine& e, cFlare& f, int k, int32_t mode, int32_t& fadeDue) {
    if (mode != FLARE_OCCLUDED) return 1.0f;
    if (e.frameOwnDraw) {
        f.visible = f.pointSeen[k] ? 1 : 0;
        // Fades step once the clock has passed nextFadeTick.
        if (fadeDue < 0)
            fadeDue = stepsDue(e.clock, e.stepsSince, f.nextFadeTick, f.fadeMs, DUE_AFTER_TICK).count;
        for (int32_t j = 0; j < fadeDue; ++j) stepFade(f.pointFade[k], f.pointSeen[k], f.fadeStep);
    }
    return static_cast<float>(f.pointFade[k]) / 255.0f;
}

void drawFlare(Engine& e, cFlare& f, const double projection[16]) {
    if (!f.active) return;
    const int32_t mode = drawMode(e, f);
    // Texture cycling, once the clock has passed nextTextureTick.
    if (e.frameOwnDraw && f.changeMs != 0) {
        const int32_t steps =
            stepsDue(e.clock, e.stepsSince, f.nextTextureTick, f.changeMs, DUE_AFTER_TICK).count;
        for (int32_t j = 0; j < steps; ++j)
            if (++f.textureIndex >= f.textureCount) f.textureIndex = 0;
    }
    const GLuint texture = currentTexture(e, f);
    PassState state;
    if (mode != FLARE_DEPTH) state.depthTest = Switch::off;
    state.texture2D = texture ? Switch::on : Switch::off;
    PassScope scope(state);
    if (texture) glBindTexture(GL_TEXTURE_2D, texture);
    int32_t fadeDue = -1;
    eachPoint(e, f, [&](int k, const float m[16]) {
        const float alpha = visibilityAlpha(e, f, k, mode, fadeDue);
        if (alpha == 0.0f) return;
        f.colour[3] = alpha;
        glColor4fv(f.colour);
        const CameraAxes axes = cameraAxesOf(m);
        float r[3], u[3];
        for (int i = 0; i < 3; ++i) {
            r[i] = f.size * axes.right[i];
            u[i] = f.size * axes.up[i];
        }
        // Texture rows run from the top: the image shows upright.
        drawFacingQuad(f.position, r, u, QuadTexCoords{0, 1, 1, 0});
        e.trianglesDrawn += 2;
        if (f.lensIntensity != 0.0f && !e.renderingView) drawLens(e, f, projection, m);
    });
}

}  // namespace

void stepFade(int16_t& counter, bool seen, int16_t step) {
    if (seen && counter < 255)
        counter = static_cast<int16_t>(counter + step);
    else if (!seen && counter > 0)
        counter = static_cast<int16_t>(counter - step);
}

int createFlare(Engine& e, int32_t objectIndex) {
    return createSlotElement(e.flares, e.flareCount, [&](cFlare& f) {
        f.engine = &e;
        f.testMode = e.flareOcclusion ? FLARE_OCCLUDED : FLARE_DEPTH;
        f.nextTextureTick = f.nextFadeTick = tickAfter(e.clock, 10);
        f.objectIndex = objectIndex;
    });
}

void deleteFlare(Engine& e, int32_t slot) {
    deleteSlotElement(e.flares, e.flareCount, slot, [](cFlare&) {});
}

int runFlareCommand(Engine&, cFlare& f, const Command& c, int32_t& out) {
    out = 0;
    const CommandArgs a = elementArgs(c);
    switch (matchKeyword(c.name, flareKeywords)) {
        case K_ACTIVE:
            f.active = a.on(0);
            break;
        case K_TEST:
            if (a.i(0) >= FLARE_ON_TOP && a.i(0) <= FLARE_OCCLUDED) f.testMode = a.i(0);
            break;
        case K_SPEED:
            // The step is 255 / ms: no step for 0 or a negative interval.
            if (a.i(0) > 0) {
                f.fadeMs = clampToInt16(a.i(0));
                f.fadeStep = static_cast<int16_t>(255 / a.i(0));
            }
            break;
        case K_COLOR:
            for (int i = 0; i < 4; ++i) f.colour[i] = a.f(i);
            break;
        case K_SIZE:
            f.size = a.f(0);
            break;
        case K_TEXTURE:
            if (f.textureCount < flareListCapacity) {
                f.textureList[f.textureCount++] = clampToInt16(a.i(0));
                f.textureIndex = 0;
            }
            break;
        case K_CHANGE:
            f.changeMs = clampToInt16(a.i(0));
            break;
        case K_POSITION:
            f.position[0] = a.f(0);
            f.position[1] = a.f(1);
            f.position[2] = -a.f(2);
            break;
        case K_ADD:
            if (f.emitPointCount < flareListCapacity) {
                f.objectIndex = a.i(0);
                f.emitPoints[f.emitPointCount][0] = clampToInt16(a.i(1));
                f.emitPoints[f.emitPointCount][1] = clampToInt16(a.i(2));
                for (float& v : f.emitOffsets[f.emitPointCount]) v = 0.0f;
                ++f.emitPointCount;
            }
            break;
        case K_OFFSET: {
            const int32_t k = a.i(0);
            if (k >= 0 && k < flareListCapacity)
                for (int i = 0; i < 3; ++i) f.emitOffsets[k][i] = clampToInt16(a.i(1 + i));
            break;
        }
        case K_LENS: {
            f.lensIntensity = a.f(0);
            f.glare = a.f(1);
            // A disc needs a rim: fewer than one segment keeps the count.
            const auto segments = clampToInt16(a.i(2));
            if (segments >= 1) f.segments = segments;
            f.ringStyle = a.nonzero(3);
            break;
        }
        case K_SET:
            f.lensSet = clampToInt16(a.i(0));
            break;
        default:
            return 1;
    }
    return 0;
}

void readFlareOcclusion(Engine& e) {
    double projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    slotsOf(e.flares, e.flareCount).each([&](cFlare& f) {
        if (!f.active || drawMode(e, f) != FLARE_OCCLUDED) return;
        eachPoint(e, f, [&](int k, const float m[16]) {
            double win[3];
            bool seen = false;
            if (projectPoint(e, projection, m, f.position, win)) {
                const int x = static_cast<int>(win[0]), y = static_cast<int>(win[1]);
                if (x >= e.viewport[0] && x < e.viewport[0] + e.viewport[2] && y >= e.viewport[1] &&
                    y < e.viewport[1] + e.viewport[3]) {
                    float depth = 0.0f;
                    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
                    seen = depth >= win[2];
                }
            }
            f.pointSeen[k] = seen;
        });
    });
}

void drawFlares(Engine& e) {
    if (e.flareCount == 0) return;
    if (e.frameOwnDraw) readFlareOcclusion(e);
    double projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    PassState saved;
    saved.groups = SAVE_CURRENT;
    PassScope scope(saved);
    slotsOf(e.flares, e.flareCount).each([&](cFlare& f) { drawFlare(e, f, projection); });
}

KeywordList flareCommandKeywords() { return keywordList(flareKeywords, flareKeywordsValues); }
