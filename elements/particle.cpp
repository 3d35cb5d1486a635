// cParticle; see particle.h.
//
// A system runs once a frame, in the frame's own draw: the ramp grows, the
// dead are born and, when a step is due, the living move. Every other draw
// of the frame (the second eye, texture views, effect pre-passes, baker
// samples) writes the quads of the particles as they stand for its own
// camera. An object emitter runs the pool once per emission point, so the
// dead are born at whichever point is current. The quad arrays are sized by
// the pool and filled in place: nothing is allocated per frame.
#include "elements/particle.h"

#include <new>

#include "core/command_args.h"
#include "core/element_life.h"
#include "core/engine.h"
#include "core/keywords.h"
#include "core/matrix.h"
#include "core/numbers.h"
#include "core/pass_state.h"
#include "core/quads.h"
#include "core/random.h"
#include "core/slots.h"
#include "elements/element_timing.h"
#include "models/object.h"
#include "models/object_lookup.h"
#include "resources/texture_bank.h"
#include "script/command.h"
#include "view/camera.h"

namespace {

// In test order: the first keyword found in the name decides.
// clang-format off
#define PARTICLE_KEYWORDS(X)                                                          \
    X(K_ACTIVE, "active", 1, 1) X(K_TOTAL, "total", 1, 1) X(K_RGB1, "rgb1", 3, 3)     \
    X(K_RGB2, "rgb2", 3, 3) X(K_SIZE, "size", 1, 1) X(K_TEST, "test", 1, 1)           \
    X(K_BLEND, "blend", 1, 1) X(K_TEXTURE, "texture", 1, 1) X(K_LIFE, "life", 1, 1)   \
    X(K_DEAD, "dead", 1, 1) X(K_DIRECT, "direct", 3, 3) X(K_ACCEL, "accel", 3, 3)     \
    X(K_RADIUS, "radius", 1, 1) X(K_SPEED, "speed", 1, 1) X(K_VOLUME, "volume", 3, 3) \
    X(K_CASUAL, "casual", 1, 1) X(K_SINGLE, "single", 4, 4) X(K_SPACE, "space", 1, 1) \
    X(K_ADD, "add", 3, 3) X(K_OFFSET, "offset", 4, 4) X(K_POSITION, "position", 3, 3) \
    X(K_ROTATION, "rotation", 3, 3)
// clang-format on
COMMAND_TABLE(ParticleKeyword, particleKeywords, PARTICLE_KEYWORDS);

constexpr int32_t initialPool = 50;
constexpr int32_t largestPool = 32767;
constexpr int32_t largestLife = 32767;

void freeArrays(cParticle& p) {
    delete[] p.particles;
    delete[] p.quadVertices;
    delete[] p.quadTexCoords;
    delete[] p.quadColours;
    p.particles = nullptr;
    p.quadVertices = p.quadTexCoords = p.quadColours = nullptr;
}

// A random start colour, red, green and blue drawn in this order.
void drawRandomColour(Engine& e, cParticle& p) {
    for (int i = 0; i < 3; ++i) p.colour1[i] = static_cast<float>((nextRandom(e.randomState) % 101) / 100.0);
    p.colour1[3] = 1.0f;
}

// Starts a particle's colour run from colour1 over its lifetime.
void startColour(const cParticle& p, Particle& q) {
    for (int i = 0; i < 4; ++i) {
        q.colour[i] = p.colour1[i];
        q.colourStep[i] = (p.colour2[i] - p.colour1[i]) / static_cast<float>(q.remaining);
        if (i < 3) q.velocity[i] = 0.0f;
    }
}

// The divisor of a birth offset on one axis: trunc(volume + 1). The volume
// is never negative; one past the integer range draws as any divisor above
// the generator's largest value would.
int32_t birthSpan(float volume) {
    const int32_t span = truncToInt(volume + 1.0f);
    return span > 0 ? span : INT32_MAX;
}

void bear(Engine& e, cParticle& p, Particle& q) {
    q.remaining = nextRandom(e.randomState) % p.life + 1;
    if (p.randomColour) drawRandomColour(e, p);
    if (p.placedOnly) return;
    startColour(p, q);
    for (int a = 0; a < 3; ++a)
        q.position[a] = static_cast<float>(nextRandom(e.randomState) % birthSpan(p.volume[a])) +
                        p.position[a] - p.volume[a] * 0.5f;
    for (int a = 0; a < 3; ++a)
        q.jitter[a] = static_cast<float>(((nextRandom(e.randomState) % 100) / 50.0 - 1.0) * p.radius);
}

void stepParticle(const cParticle& p, Particle& q) {
    q.remaining -= p.ageing;
    for (int a = 0; a < 3; ++a) {
        q.position[a] += q.jitter[a] + p.direct[a] + q.velocity[a];
        q.velocity[a] += p.accel[a];
    }
    for (int i = 0; i < 4; ++i) q.colour[i] += q.colourStep[i];
}

// Places particle k (checked by the caller) at the emitter + d with a new
// lifetime; from now on births leave position, colour and steps alone.
void placeParticle(Engine& e, cParticle& p, int32_t k, const float d[3]) {
    p.placedOnly = true;
    Particle& q = p.particles[k];
    for (int a = 0; a < 3; ++a) q.position[a] = p.position[a] + d[a];
    q.remaining = nextRandom(e.randomState) % p.life + 1;
    if (p.randomColour) drawRandomColour(e, p);
    startColour(p, q);
}

void setVector(float* v, const CommandArgs& a, int first) {
    for (int i = 0; i < 3; ++i) v[i] = a.f(first + i);
}

// The quad half-axes for the current modelview: the camera's right and up
// in its space, scaled by the particle size.
void facingAxes(float size, float r[3], float u[3]) {
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    const CameraAxes axes = cameraAxesOf(m);
    for (int i = 0; i < 3; ++i) {
        r[i] = size * axes.right[i];
        u[i] = size * axes.up[i];
    }
}

void drawPool(Engine& e, const cParticle& p, int32_t quads) {
    if (quads <= 0) return;
    drawQuadArrays(p.quadVertices, p.quadTexCoords, p.quadColours, quads);
    e.trianglesDrawn += 2 * quads;
    e.drawCalls += 1;
}

// Free emitter: the pool turned by the system's rotation.
void drawFreeEmitter(Engine& e, cParticle& p, PoolRun run, int32_t runs) {
    glPushMatrix();
    glRotatef(p.rotation[0], 1, 0, 0);
    glRotatef(p.rotation[1], 0, 1, 0);
    glRotatef(p.rotation[2], 0, 0, 1);
    float r[3], u[3];
    facingAxes(p.size, r, u);
    int32_t quads = 0;
    for (int32_t j = 0; j < runs; ++j) quads = runParticlePool(e, p, r, u, run);
    drawPool(e, p, quads);
    glPopMatrix();
}

// Object emitter: the pool once per emission point on a visible surface,
// in the object's space or, with worldSpace, in the world. The object and
// each point are looked up now: the object may be gone or replaced.
void drawObjectEmitter(Engine& e, cParticle& p, PoolRun run, int32_t runs) {
    const cObject* o = objectAt(e, p.objectIndex);
    if (!o || !o->visible || !o->active) return;
    if (!p.worldSpace) pushTransform(e, *o);
    float r[3], u[3];
    facingAxes(p.size, r, u);
    for (int k = 0; k < p.emitPointCount; ++k) {
        const Surface* s = surfaceAt(e, p.objectIndex, p.emitPoints[k][0]);
        const float* v = vertexAt(e, p.objectIndex, p.emitPoints[k][0], p.emitPoints[k][1]);
        if (!s || !s->visible || !v) continue;
        if (run != POOL_AS_IS) {
            float point[3];
            for (int a = 0; a < 3; ++a) point[a] = v[a] + p.emitOffsets[k][a];
            if (p.worldSpace)
                matrixTransformPoint(o->modelMatrix, point, p.position);
            else
                for (int a = 0; a < 3; ++a) p.position[a] = point[a];
        }
        int32_t quads = 0;
        for (int32_t j = 0; j < runs; ++j) quads = runParticlePool(e, p, r, u, run);
        drawPool(e, p, quads);
    }
    if (!p.worldSpace) glPopMatrix();
}

void drawSystem(Engine& e, cParticle& p) {
    if (!p.active) return;
    const bool free = p.objectIndex == -1;
    // Out of view and undepth-tested: frozen, its step not taken.
    if (free && p.depthTest == 0 && !pointInFrustum(e, p.position)) return;
    const GLuint texture = elementTexture(e, p.texture);
    PassState state;
    if (p.depthTest == 0) state.depthTest = Switch::off;
    if (p.additive == 0) state.blendFunc = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    state.texture2D = texture ? Switch::on : Switch::off;
    PassScope scope(state);
    if (texture) glBindTexture(GL_TEXTURE_2D, texture);
    // Particles step once the clock has reached nextTick; the tick moves on
    // here, once for the draw, however many points run the pool. Each step
    // due runs the pool once; with none due the frame's own draw still runs
    // it once without stepping.
    PoolRun run = POOL_AS_IS;
    int32_t runs = 1;
    if (e.frameOwnDraw) {
        const int32_t steps = stepsDue(e.clock, e.stepsSince, p.nextTick, p.stepMs, DUE_AT_TICK).count;
        run = steps > 0 ? POOL_STEP : POOL_RUN;
        runs = steps > 0 ? steps : 1;
    }
    if (free)
        drawFreeEmitter(e, p, run, runs);
    else
        drawObjectEmitter(e, p, run, runs);
}

}  // namespace

bool resizeParticlePool(cParticle& p, int32_t total) {
    if (total < 0 || total > largestPool) return false;
    const size_t n = static_cast<size_t>(total);
    auto* particles = new (std::nothrow) Particle[n]();
    auto* vertices = new (std::nothrow) float[12 * n]();
    auto* texCoords = new (std::nothrow) float[8 * n];
    auto* colours = new (std::nothrow) float[16 * n]();
    if (!particles || !vertices || !texCoords || !colours) {
        delete[] particles;
        delete[] vertices;
        delete[] texCoords;
        delete[] colours;
        return false;
    }
    freeArrays(p);
    p.particles = particles;
    p.quadVertices = vertices;
    p.quadTexCoords = texCoords;
    p.quadColours = colours;
    p.count = static_cast<int16_t>(total);
    const QuadTexCoords whole;
    for (size_t i = 0; i < n; ++i) writeQuadTexCoords(texCoords + 8 * i, whole);
    return true;
}

int createParticleSystem(Engine& e, int32_t objectIndex) {
    return createSlotElement(e.particleSystems, e.particleCount, [&](cParticle& p) {
        if (!resizeParticlePool(p, initialPool)) return false;
        p.engine = &e;
        p.nextTick = tickAfter(e.clock, 10);
        p.objectIndex = objectIndex;
        return true;
    });
}

void deleteParticleSystem(Engine& e, int32_t slot) {
    deleteSlotElement(e.particleSystems, e.particleCount, slot, [](cParticle& p) { freeArrays(p); });
}

int runParticleCommand(Engine& e, cParticle& p, const Command& c, int32_t& out) {
    out = 0;
    const CommandArgs a = elementArgs(c);
    switch (matchKeyword(c.name, particleKeywords)) {
        case K_ACTIVE:
            p.active = a.on(0);
            break;
        case K_TOTAL:
            resizeParticlePool(p, a.i(0));
            break;
        case K_RGB1:
            setVector(p.colour1, a, 0);
            p.colour1[3] = 1.0f;
            // Immortal particles take the new colour at once.
            if (p.ageing == 0)
                for (int k = 0; k < p.count; ++k)
                    for (int i = 0; i < 4; ++i) p.particles[k].colour[i] = p.colour1[i];
            break;
        case K_RGB2:
            setVector(p.colour2, a, 0);
            p.colour2[3] = 1.0f;
            break;
        case K_SIZE:
            p.size = a.f(0);
            break;
        case K_TEST:
            if (a.i(0) == 0 || a.i(0) == 1) p.depthTest = a.i(0);
            break;
        case K_BLEND:
            p.additive = a.on(0) ? 1 : 0;
            break;
        case K_TEXTURE:
            p.texture = clampToInt16(a.i(0));
            break;
        case K_LIFE:
            // A life below 1 would make births take a remainder by zero.
            if (a.i(0) >= 1 && a.i(0) <= largestLife) p.life = clampToInt16(a.i(0));
            break;
        case K_DEAD:
            p.ageing = a.nonzero(0) ? 1 : 0;
            break;
        case K_DIRECT:
            setVector(p.direct, a, 0);
            break;
        case K_ACCEL:
            setVector(p.accel, a, 0);
            break;
        case K_RADIUS:
            p.radius = a.f(0);
            break;
        case K_SPEED:
            p.stepMs = clampToInt16(a.i(0));
            break;
        case K_VOLUME:
            // Births divide by the extent + 1: a negative or NaN extent is 0.
            for (int i = 0; i < 3; ++i) {
                const float v = 2.0f * a.f(i);
                p.volume[i] = v > 0.0f ? v : 0.0f;
            }
            break;
        case K_CASUAL:
            p.randomColour = a.nonzero(0);
            break;
        case K_SINGLE: {
            const int32_t k = a.i(0);
            const float d[3] = {a.f(1), a.f(2), a.f(3)};
            if (k >= 0 && k < p.count) placeParticle(e, p, k, d);
            break;
        }
        case K_SPACE:
            p.worldSpace = a.f(0) == 0.0f;
            break;
        case K_ADD:
            p.objectIndex = a.i(0);
            if (p.emitPointCount < particleEmitPointCapacity - 1) {
                p.emitPoints[p.emitPointCount][0] = clampToInt16(a.i(1));
                p.emitPoints[p.emitPointCount][1] = clampToInt16(a.i(2));
                for (float& f : p.emitOffsets[p.emitPointCount]) f = 0.0f;
                ++p.emitPointCount;
            }
            break;
        case K_OFFSET: {
            const int32_t k = a.i(0);
            if (k >= 0 && k < particleEmitPointCapacity)
                for (int i = 0; i < 3; ++i) p.emitOffsets[k][i] = clampToInt16(a.i(1 + i));
            break;
        }
        case K_POSITION:
            p.position[0] = a.f(0);
            p.position[1] = a.f(1);
            p.position[2] = -a.f(2);
            break;
        case K_ROTATION:
            setVector(p.rotation, a, 0);
            break;
        default:
            return 1;
    }
    return 0;
}

int32_t runParticlePool(Engine& e, cParticle& p, const float r[3], const float u[3], PoolRun run) {
    const int32_t count = p.count;
    if (run == POOL_AS_IS) {
        // A pool made smaller keeps its larger liveCount until it runs.
        const int32_t n = p.liveCount < count ? p.liveCount : count;
        for (int32_t i = 0; i < n; ++i)
            writeFacingQuad(p.quadVertices + 12 * i, p.quadColours + 16 * i, p.particles[i].position, r, u,
                            p.particles[i].colour);
        return n;
    }
    const bool due = run == POOL_STEP;
    const int32_t ramp = p.liveCount + p.rampStep;
    int32_t i = 0;
    for (; i < count; ++i) {
        // The start-up ramp: rampStep + 1 more particles per run.
        if (p.liveCount < count && ramp < i) break;
        Particle& q = p.particles[i];
        if (q.remaining == 0)
            bear(e, p, q);
        else if (due)
            stepParticle(p, q);
        writeFacingQuad(p.quadVertices + 12 * i, p.quadColours + 16 * i, q.position, r, u, q.colour);
        p.liveCount = i + 1;
    }
    return i;
}

void drawParticleSystems(Engine& e) {
    slotsOf(e.particleSystems, e.particleCount).each([&](cParticle& p) { drawSystem(e, p); });
}

KeywordList particleCommandKeywords() { return keywordList(particleKeywords, particleKeywordsValues); }
