// cFluide; see fluid.h.
//
// A step drives the source cells, then integrates the wave equation on the
// interior cells: the acceleration is the four-neighbour Laplacian of the
// surface's heights as they stood before the step, times waveTime /
// waveWeight; velocity and height follow with the time step waveTime. No
// cell reads another cell during a step, so the cells are visited in memory
// order. The heights are then written into the surface and its normals
// recomputed.
//
// The sources' phase runs with the clock, not with the number of updates: a
// step interval of clock adds one waveTime, so a source oscillates alike at
// any frame rate. With a step interval of 0 or less a step runs at every
// update, and so the phase advances by one waveTime per update.
#include "elements/fluid.h"

#include <cmath>
#include <new>

#include "core/command_args.h"
#include "core/element_life.h"
#include "core/engine.h"
#include "core/keywords.h"
#include "core/slots.h"
#include "elements/element_timing.h"
#include "elements/grid_surface.h"
#include "models/object.h"
#include "script/command.h"

namespace {

// In test order: the first keyword found in the name decides.
// clang-format off
#define FLUID_KEYWORDS(X)                                                             \
    X(K_ACTIVE, "active", 1, 1) X(K_DEFOBJ, "defobj", 2, 2) X(K_SPEED, "speed", 1, 1) \
    X(K_DURATION, "duration", 1, 1) X(K_WAVETIME, "wavetime", 1, 1)                   \
    X(K_WAVEWEIGHT, "waveweight", 1, 1) X(K_ADDIMPULSE, "addimpulse", 4, 4)           \
    X(K_ADDPERTURB, "addperturb", 3, 3) X(K_SORTFACES, "sortfaces", 0, 0)             \
    X(K_UPDATE, "update", 0, 0)
// clang-format on
COMMAND_TABLE(FluidKeyword, fluidKeywords, FLUID_KEYWORDS);

// The bound object and surface while they are still the ones bound, else nulls.
GridTarget target(const Engine& e, const cFluide& f) {
    if (!f.bound) return {};
    return boundTarget(e, f.objectIndex, f.surfaceIndex, f.objectSerial, f.vertexCount);
}

// time := phaseBase + waveTime * phaseMs / stepMs.
void settlePhase(cFluide& f) {
    const double steps = f.stepMs > 0 ? static_cast<double>(f.phaseMs) / f.stepMs : 0.0;
    f.time = f.phaseBase + f.waveTime * static_cast<float>(steps);
}
// Starts a new base at the current phase, before waveTime or stepMs change.
void rebasePhase(cFluide& f) {
    f.phaseBase = f.time;
    f.phaseMs = 0;
}

void advancePhase(cFluide& f, int32_t clock, FluidPhase how) {
    if (how == PHASE_ONE_STEP) {
        f.phaseBase += f.waveTime;
    } else {
        const int64_t elapsed = int64_t{clock} - f.phaseClock;
        f.phaseClock = clock;
        if (f.stepMs <= 0)
            f.phaseBase += f.waveTime;
        else if (elapsed > 0)
            f.phaseMs += elapsed;
    }
    settlePhase(f);
}

// The cell of grid row `r`, column `c`, or -1 when either is negative or the
// cell lies past the surface's vertices (a column past the row's end names a
// cell of a later row).
int64_t cellAt(const cFluide& f, int32_t r, int32_t c) {
    if (r < 0 || c < 0) return -1;
    const int64_t k = int64_t{r} * f.gridSize + c;
    return k < f.vertexCount ? k : -1;
}

void step(cFluide& f, Surface& s) {
    const int32_t n = f.gridSize, count = f.vertexCount;
    const float time = f.time, waveTime = f.waveTime, gain = f.waveTime / f.waveWeight;
    FluidCell* __restrict cells = f.cells;
    float* __restrict v = s.vertices;
    if (f.driving)
        for (int32_t k = 0; k < n * n; ++k)
            if (cells[k].source) cells[k].height = std::sin(cells[k].frequency * time) * cells[k].amplitude;
    for (int32_t y = 1; y <= n - 2; ++y)
        for (int32_t k = 1 + n * y; k <= n - 2 + n * y; ++k) {
            const float laplacian =
                (v[3 * (k + 1) + 1] + v[3 * (k - 1) + 1] + v[3 * (k - n) + 1] + v[3 * (k + n) + 1]) -
                4.0f * v[3 * k + 1];
            FluidCell& c = cells[k];
            c.velocity += laplacian * gain;
            c.height += c.velocity * waveTime;
        }
    for (int32_t k = 0; k < count; ++k) v[3 * k + 1] = cells[k].height;
    computeGridNormals(s, n);
}

}  // namespace

int createFluid(Engine& e, int32_t objectIndex) {
    return createSlotElement(e.fluids, e.fluidCount, [&](cFluide& f) {
        f.engine = &e;
        f.phaseClock = e.clock;
        bindFluid(e, f, objectIndex, 0);
    });
}

void deleteFluid(Engine& e, int32_t slot) {
    deleteSlotElement(e.fluids, e.fluidCount, slot, [](cFluide& f) { delete[] f.cells; });
}

void bindFluid(Engine& e, cFluide& f, int32_t object, int32_t surface) {
    if (target(e, f).surface) return;
    f.objectIndex = object;
    f.surfaceIndex = surface;
    delete[] f.cells;
    f.cells = nullptr;
    f.bound = false;
    const GridTarget t = bindableTarget(e, object, surface);
    if (!t.surface) return;
    Surface& s = *t.surface;
    f.cells = new (std::nothrow) FluidCell[s.vertexCount > 0 ? s.vertexCount : 1]();
    if (!f.cells) return;
    f.vertexCount = s.vertexCount;
    f.gridSize = gridSizeOf(s.vertexCount);
    f.objectSerial = t.object->serial;
    if (s.normals)
        for (int32_t k = 0; k < s.vertexCount; ++k) {
            s.normals[3 * k] = s.normals[3 * k + 2] = 0.0f;
            s.normals[3 * k + 1] = 1.0f;
        }
    f.bound = true;
}

int runFluidCommand(Engine& e, cFluide& f, const Command& c, int32_t& out) {
    out = 0;
    const CommandArgs p = elementArgs(c);
    switch (matchKeyword(c.name, fluidKeywords)) {
        case K_ACTIVE:
            f.active = p.nonzero(0);
            break;
        case K_DEFOBJ:
            bindFluid(e, f, p.i(0), p.i(1));
            break;
        case K_SPEED:
            rebasePhase(f);
            f.stepMs = p.i(0);
            f.nextStep = tickAfter(e.clock, f.stepMs);
            break;
        case K_DURATION:
            f.driving = true;
            f.durationMs = p.i(0);
            f.endTime = 0;
            break;
        case K_WAVETIME:
            if (!std::isfinite(p.f(0))) break;
            rebasePhase(f);
            f.waveTime = p.f(0);
            break;
        case K_WAVEWEIGHT:
            // The weight divides the acceleration: only a finite value above 0.
            if (!(p.f(0) > 0.0f) || !std::isfinite(p.f(0))) break;
            f.waveWeight = p.f(0);
            break;
        case K_ADDIMPULSE: {
            const int64_t k = cellAt(f, p.i(0), p.i(1));
            if (k < 0 || !f.cells || !std::isfinite(p.f(2)) || !std::isfinite(p.f(3))) break;
            f.cells[k].source = true;
            f.cells[k].amplitude = p.f(2);
            f.cells[k].frequency = p.f(3);
            break;
        }
        case K_ADDPERTURB: {
            const int64_t k = cellAt(f, p.i(0), p.i(1));
            Surface* s = target(e, f).surface;
            if (k < 0 || !s || !std::isfinite(p.f(2))) break;
            s->vertices[3 * k + 1] = p.f(2);
            break;
        }
        case K_SORTFACES:
            if (Surface* s = target(e, f).surface) rewriteGridTriangles(*s, f.gridSize);
            break;
        case K_UPDATE:
            updateFluid(e, f, PHASE_ONE_STEP);
            break;
        default:
            return 1;
    }
    return 0;
}

void updateFluid(Engine& e, cFluide& f, FluidPhase phase) {
    const GridTarget t = f.active ? target(e, f) : GridTarget{};
    if (!t.surface || !t.object->active) {
        // A pause does not count towards the phase.
        if (phase == PHASE_BY_CLOCK) f.phaseClock = e.clock;
        return;
    }
    if (f.endTime == 0) f.endTime = tickAfter(e.clock, f.durationMs);
    if (f.nextStep == 0) f.nextStep = tickAfter(e.clock, f.stepMs);
    advancePhase(f, e.clock, phase);
    // A step is due once the clock has reached its tick.
    const DueSteps due = stepsDue(e.clock, e.stepsSince, f.nextStep, f.stepMs, DUE_AT_TICK);
    for (int32_t j = 0; j < due.count; ++j) {
        if (f.endTime < due.at(j)) f.driving = false;
        step(f, *t.surface);
    }
}

void runFluids(Engine& e) {
    slotsOf(e.fluids, e.fluidCount).each([&](cFluide& f) { updateFluid(e, f, PHASE_BY_CLOCK); });
}

KeywordList fluidCommandKeywords() { return keywordList(fluidKeywords, fluidKeywordsValues); }
