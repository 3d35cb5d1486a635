// cWater; see water.h.
//
// A step reads every height as it stands, sums the spring forces of all
// interior vertices into `force` (each pair pulls both ends by the same
// amount, diagonals at 1/sqrt(2) of the weight), then moves every vertex by
// its velocity and a pull of height / n back to rest. The mesh is looked up
// and checked against the binding at every step; only the two buffers made
// at binding are kept between steps.
#include "elements/water.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/command_args.h"
#include "core/element_life.h"
#include "core/engine.h"
#include "core/keywords.h"
#include "core/numbers.h"
#include "core/random.h"
#include "core/slots.h"
#include "elements/element_timing.h"
#include "elements/grid_surface.h"
#include "models/object.h"
#include "script/command.h"

namespace {

// In test order: the first keyword found in the name decides.
// clang-format off
#define WATER_KEYWORDS(X)                                                                       \
    X(K_ACTIVE, "active", 1, 1) X(K_DEFOBJ, "defobj", 2, 2) X(K_SPEED, "speed", 2, 2)           \
    X(K_WAVE, "wave", 3, 3) X(K_COORD, "coord", 2, 2) X(K_SORTTRIANGLES, "sorttriangles", 0, 0)
// clang-format on
COMMAND_TABLE(WaterKeyword, waterKeywords, WATER_KEYWORDS);

// The first step and drop of a new water are due this long after creation,
// and an interval of 0 or less becomes this at binding.
constexpr int32_t defaultIntervalMs = 10;
constexpr float diagonalWeight = 0.70710677f;

void freeBuffers(cWater& w) {
    delete[] w.velocity;
    delete[] w.force;
    w.velocity = w.force = nullptr;
}

// The bound object and surface while they are still the ones bound, else nulls.
GridTarget target(const Engine& e, const cWater& w) {
    if (!w.bound) return {};
    return boundTarget(e, w.objectIndex, w.surfaceIndex, w.objectSerial, w.vertexCount);
}

// Raises the vertices of one drop to `dropHeight`. The position is the
// water's, or drawn from the render thread's generator (x first) where it is
// negative. A drop any of whose vertices would lie outside the grid is not
// made, and neither is one on a grid of fewer than 2 x 2.
void drop(Engine& e, const cWater& w, Surface& s) {
    const int32_t n = w.gridSize;
    if (n < 2) return;
    const int32_t x = w.dropX >= 0 ? w.dropX : nextRandom(e.randomState) % (n - 1);
    const int32_t y = w.dropY >= 0 ? w.dropY : nextRandom(e.randomState) % (n - 1);
    int32_t lastX = x, lastY = y;  // the block written is (x, y) .. (lastX, lastY)
    switch (w.dropMode) {
        case WATER_DROP_BLOCK:
            lastX = x + 1, lastY = y + 1;
            break;
        case WATER_DROP_ROW:
            lastX = n - 2;
            break;
        case WATER_DROP_SINGLE:
            break;
        default:
            return;
    }
    if (lastX >= n || lastY >= n) return;
    for (int32_t row = y; row <= lastY; ++row)
        for (int32_t column = x; column <= lastX; ++column)
            s.vertices[3 * (column + n * row) + 1] = w.dropHeight;
}

// Spring forces between interior vertices and their eight neighbours, then
// velocity and height of every vertex. A vertex's eight pulls are summed
// before they are taken from its force.
void springs(cWater& w, Surface& s) {
    const int32_t n = w.gridSize, count = w.vertexCount;
    float* __restrict v = s.vertices;
    float* __restrict force = w.force;
    float* __restrict velocity = w.velocity;
    std::memset(force, 0, sizeof(float) * static_cast<size_t>(count));
    for (int32_t y = 1; y <= n - 2; ++y)
        for (int32_t b = 1 + n * y; b <= n - 2 + n * y; ++b) {
            const float h = v[3 * b + 1];
            const float left = h - v[3 * (b - 1) + 1], up = h - v[3 * (b - n) + 1],
                        right = h - v[3 * (b + 1) + 1], down = h - v[3 * (b + n) + 1];
            const float upLeft = (h - v[3 * (b - n - 1) + 1]) * diagonalWeight,
                        upRight = (h - v[3 * (b - n + 1) + 1]) * diagonalWeight,
                        downLeft = (h - v[3 * (b + n - 1) + 1]) * diagonalWeight,
                        downRight = (h - v[3 * (b + n + 1) + 1]) * diagonalWeight;
            force[b] -= left + up + right + down + upLeft + upRight + downLeft + downRight;
            force[b - 1] += left;
            force[b - n] += up;
            force[b + 1] += right;
            force[b + n] += down;
            force[b - n - 1] += upLeft;
            force[b - n + 1] += upRight;
            force[b + n - 1] += downLeft;
            force[b + n + 1] += downRight;
        }
    const float rest = static_cast<float>(n), stiffness = w.stiffness;
    for (int32_t i = 0; i < count; ++i) {
        velocity[i] += force[i] * stiffness;
        float& h = v[3 * i + 1];
        h = h + velocity[i] - h / rest;
    }
}

}  // namespace

int createWater(Engine& e, int32_t objectIndex) {
    return createSlotElement(e.waters, e.waterCount, [&](cWater& w) {
        w.engine = &e;
        w.nextStep = w.nextDrop = tickAfter(e.clock, defaultIntervalMs);
        bindWater(e, w, objectIndex, 0);
    });
}

void deleteWater(Engine& e, int32_t slot) {
    deleteSlotElement(e.waters, e.waterCount, slot, [](cWater& w) { freeBuffers(w); });
}

void bindWater(Engine& e, cWater& w, int32_t object, int32_t surface) {
    if (w.objectIndex == object && w.surfaceIndex == surface && target(e, w).surface) return;
    w.objectIndex = object;
    w.surfaceIndex = surface;
    if (w.stepMs <= 0) w.stepMs = defaultIntervalMs;
    if (w.dropMs <= 0) w.dropMs = defaultIntervalMs;
    freeBuffers(w);
    w.bound = false;
    const GridTarget t = bindableTarget(e, object, surface);
    if (!t.surface) return;
    const int32_t count = t.surface->vertexCount;
    w.velocity = new (std::nothrow) float[count > 0 ? count : 1]();
    w.force = new (std::nothrow) float[count > 0 ? count : 1]();
    if (!w.velocity || !w.force) {
        freeBuffers(w);
        return;
    }
    w.vertexCount = count;
    w.gridSize = clampToInt16(gridSizeOf(count));
    w.objectSerial = t.object->serial;
    w.bound = true;
}

int runWaterCommand(Engine& e, cWater& w, const Command& c, int32_t& out) {
    out = 0;
    const CommandArgs p = elementArgs(c);
    switch (matchKeyword(c.name, waterKeywords)) {
        case K_ACTIVE:
            w.active = p.on(0);
            break;
        case K_DEFOBJ:
            bindWater(e, w, p.i(0), p.i(1));
            break;
        case K_SPEED:
            w.stepMs = clampToInt16(p.i(0));
            w.dropMs = clampToInt16(p.i(1));
            w.nextStep = tickAfter(e.clock, w.stepMs);
            w.nextDrop = tickAfter(e.clock, w.dropMs);
            break;
        case K_WAVE:
            // A height or stiffness that is not a number would spread
            // through the whole surface: refused.
            if (!std::isfinite(p.f(1)) || !std::isfinite(p.f(2))) break;
            w.dropMode = clampToInt16(p.i(0));
            w.dropHeight = p.f(1);
            w.stiffness = p.f(2);
            break;
        case K_COORD:
            w.dropX = clampToInt16(p.i(0));
            w.dropY = clampToInt16(p.i(1));
            break;
        case K_SORTTRIANGLES:
            if (Surface* s = target(e, w).surface) rewriteGridTriangles(*s, w.gridSize);
            break;
        default:
            return 1;
    }
    return 0;
}

void stepWater(Engine& e, cWater& w) {
    if (!w.active) return;
    const GridTarget t = target(e, w);
    if (!t.surface || !t.object->active) return;
    // A step is due once the clock has reached its tick, a drop only once
    // the clock has passed it.
    // Each step caught up looks for its drop at its own tick.
    const DueSteps due = stepsDue(e.clock, e.stepsSince, w.nextStep, w.stepMs, DUE_AT_TICK);
    for (int32_t j = 0; j < due.count; ++j) {
        if (stepsDue(due.at(j), e.stepsSince, w.nextDrop, w.dropMs, DUE_AFTER_TICK).count > 0)
            drop(e, w, *t.surface);
        springs(w, *t.surface);
    }
    if (due.count > 0) computeGridNormals(*t.surface, w.gridSize);
}

void runWaters(Engine& e) {
    slotsOf(e.waters, e.waterCount).each([&](cWater& w) { stepWater(e, w); });
}

KeywordList waterCommandKeywords() { return keywordList(waterKeywords, waterKeywordsValues); }
