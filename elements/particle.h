// cParticle: a particle system. A fixed pool of camera-facing quads born at
// an emitter (a point, or vertices of an object's mesh), drifting, jittering
// and accelerating while their colour runs from a start to an end colour over
// a random lifetime; dead particles are born again. Systems are simulated as
// they are drawn, in the transparent pass, at a fixed interval of the clock.
#pragma once
#include <GL/gl.h>

#include <cstdint>

struct KeywordList;
struct Engine;
struct Command;

constexpr int particleEmitPointCapacity = 999;

struct Particle {
    float position[3];
    float jitter[3];    // constant velocity chosen at birth
    float velocity[3];  // accumulated from the system's acceleration
    float colour[4];
    float colourStep[4];  // added at every step
    int32_t remaining;    // steps left; 0: to be born
};

struct cParticle {
    float position[3] = {0, 0, 0};   // engine space; an object emitter's current point
    float size = 10.0f;              // half the edge of a quad
    int16_t life = 20;               // a particle lives 1..life steps
    float radius = 0;                // amplitude of the jitter
    float direct[3] = {0, 0, 0};     // drift added at every step
    float accel[3] = {0, 0, 0};      // added to the velocity at every step
    float rotation[3] = {0, 0, 0};   // degrees about x, y, z, free emitters
    float volume[3] = {0, 0, 0};     // full extent of the birth box, never negative
    Particle* particles = nullptr;   // `count` of each array
    float* quadVertices = nullptr;   // 4 corners x 3
    float* quadTexCoords = nullptr;  // 4 corners x 2, fixed
    float* quadColours = nullptr;    // 4 corners x 4
    int32_t liveCount = 0;           // particles run so far (the start-up ramp)
    int32_t rampStep = 1;
    bool worldSpace = false;    // object emitters: particles stay in the world
    bool randomColour = false;  // a random start colour at every birth
    bool placedOnly = false;    // births keep position, colour and steps
    int32_t depthTest = 1;      // 0: drawn over everything, free emitters culled
    int32_t additive = 1;       // 0: alpha blending
    int32_t ageing = 1;         // taken from `remaining` per step; 0: immortal
    int16_t texture = 0;        // texture slot, checked at use
    bool active = false;
    float colour1[4] = {1, 1, 1, 1};
    float colour2[4] = {0, 0, 0, 1};
    int32_t objectIndex = -1;                               // emitter object, -1 free; checked at use
    int16_t emitPoints[particleEmitPointCapacity][2] = {};  // (surface, vertex), checked at use
    float emitOffsets[particleEmitPointCapacity][3] = {};
    int16_t emitPointCount = 0;
    int32_t nextTick = 0;  // clock of the next step (due when clock >= nextTick)
    int16_t stepMs = 10;
    int16_t count = 0;  // particles in the pool
    Engine* engine = nullptr;
};

// Creates an inactive system with 50 particles, all due to be born, in the
// lowest empty slot; its emitter is object `objectIndex` (-1: free). Returns
// the slot, or -1 when every slot is taken.
int createParticleSystem(Engine& e, int32_t objectIndex);
// Clears `active`, frees the arrays and the record and empties the slot.
// Empty or out-of-range slots are ignored.
void deleteParticleSystem(Engine& e, int32_t slot);

// Runs a particle command on the system the dispatcher found in its slot.
// Returns 0 when handled (out := 0; refused values change nothing), 1 when
// the name holds no particle keyword.
int runParticleCommand(Engine& e, cParticle& p, const Command& c, int32_t& out);
// The keywords runParticleCommand matches, in test order (for checking scripts).
KeywordList particleCommandKeywords();

// Resizes the pool to `total` particles (0..32767): the arrays are made anew,
// every particle is due to be born, `liveCount` is kept. False (nothing
// changed) for a total outside that range.
bool resizeParticlePool(cParticle& p, int32_t total);

// How a draw runs the pool.
enum PoolRun : uint8_t {
    POOL_AS_IS,  // quads from the particles as they stand (a further draw of the frame)
    POOL_RUN,    // the frame's own draw: the ramp grows and the dead are born
    POOL_STEP,   // as POOL_RUN, and a step is due: the living age and move
};

// Runs the pool once as `run` says with the quad half-axes R and U, and
// writes the quads of the particles it runs; returns how many quads to draw
// (never more than the pool holds). Draws nothing.
int32_t runParticlePool(Engine& e, cParticle& p, const float halfRight[3], const float halfUp[3],
                        PoolRun run);

// Draws (and in the frame's own draw, simulates) every active system, in
// slot order, under the transparent pass's state; leaves the state and the
// matrices as found.
void drawParticleSystems(Engine& e);
