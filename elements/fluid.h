// cFluide: a wave surface on a grid surface of an object. Heights follow a
// discrete wave equation on the four-neighbour grid; source cells are driven
// by a sine for a while, then the surface rings down. Updated by the
// animation pass; steps run at a fixed interval of the engine clock.
#pragma once
#include <GL/gl.h>

#include <cstdint>

struct KeywordList;
struct Engine;
struct Command;

struct FluidCell {
    float velocity = 0;
    float height = 0;
    bool source = false;  // driven by sin(frequency * time) * amplitude
    float amplitude = 0;
    float frequency = 0;
};

struct cFluide {
    FluidCell* cells = nullptr;  // one per vertex of the bound surface
    Engine* engine = nullptr;
    int32_t endTime = 0;   // clock at which driving stops; 0: set at the next update
    int32_t nextStep = 0;  // a step runs once the clock has reached it; 0: set at the next update
    bool driving = true;   // sources follow their sine
    int32_t stepMs = 10;   // 0 or less: a step at every update
    int32_t objectIndex = 0;
    int32_t surfaceIndex = 0;
    int32_t vertexCount = 0;  // V
    int32_t gridSize = 0;     // n
    int32_t durationMs = 2000;
    float waveWeight = 0.0002f;  // divisor of the acceleration, always > 0
    float time = 0;              // phase of the sources
    float waveTime = 0.004f;     // integration step, and phase per step interval of clock
    bool bound = false;          // cells exist for the bound mesh
    bool active = false;
    uint32_t objectSerial = 0;  // serial of the bound object
    // The phase is phaseBase + waveTime * phaseMs / stepMs: clock counted
    // in whole milliseconds, so that it does not depend on how often the
    // update runs. A change of waveTime or stepMs starts a new base.
    float phaseBase = 0;
    int64_t phaseMs = 0;
    int32_t phaseClock = 0;  // clock of the last update that advanced the phase
};

// Creates an inactive fluid in the lowest empty slot and binds it to surface
// 0 of object `objectIndex`. Returns the slot, or -1 when every slot is taken
// (nothing else happens then).
int createFluid(Engine& e, int32_t objectIndex);
// Clears `active`, frees the cells and the record and empties the slot.
// Empty or out-of-range slots are ignored.
void deleteFluid(Engine& e, int32_t slot);

// Binds the fluid to surface `surface` of object `object` unless it is bound
// to a mesh that still exists as bound: zeroed cells for the surface's
// vertices, every vertex normal (0, 1, 0). When the surface does not exist
// (or memory runs out) the fluid stays unbound until a later binding.
void bindFluid(Engine& e, cFluide& f, int32_t object, int32_t surface);

// Runs a fluid command on the fluid the dispatcher found in its slot.
// Returns 0 when handled (out := 0; refused values change nothing), 1 when
// the name holds no fluid keyword.
int runFluidCommand(Engine& e, cFluide& f, const Command& c, int32_t& out);
// The keywords runFluidCommand matches, in test order (for checking scripts).
KeywordList fluidCommandKeywords();

// How an update advances the phase.
enum FluidPhase : uint8_t {
    PHASE_BY_CLOCK,  // waveTime per stepMs of clock since the last update (one per update when stepMs <= 0)
    PHASE_ONE_STEP,  // exactly one waveTime ("update")
};
// One update at the engine clock when the fluid is active and bound, its
// mesh still the bound one and its object active: the phase advances, and
// when a step is due the sources are driven, the wave equation integrated,
// the heights written and the normals recomputed. Allocates nothing.
void updateFluid(Engine& e, cFluide& f, FluidPhase phase);
// Updates every fluid in slot order.
void runFluids(Engine& e);
