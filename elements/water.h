// cWater: a spring water on a grid surface of an object. Every interior
// vertex is pulled towards its eight neighbours and every vertex back
// towards rest; drops raise a few vertices at their own interval. Stepped
// by the animation pass at a fixed interval of the engine clock.
#pragma once
#include <GL/gl.h>

#include <cstdint>

struct KeywordList;
struct Engine;
struct Command;

// Drop shapes ("wave" mode).
enum WaterDropMode : int16_t {
    WATER_DROP_BLOCK = 0,   // (x, y) to (x + 1, y + 1)
    WATER_DROP_ROW = 1,     // (x, y) to (n - 2, y)
    WATER_DROP_SINGLE = 2,  // (x, y)
};

struct cWater {
    bool active = false;
    int32_t objectIndex = 0;
    int32_t surfaceIndex = 0;
    int16_t gridSize = 16;  // n, set when bound
    int16_t stepMs = 10;
    int16_t dropMs = 10;
    int16_t dropX = -1;  // grid position of the drops; negative: random per drop
    int16_t dropY = -1;
    int16_t dropMode = WATER_DROP_BLOCK;  // other values make no drop
    float dropHeight = 30.0f;
    Engine* engine = nullptr;
    int32_t vertexCount = 0;    // V of the bound surface
    int32_t nextDrop = 0;       // a drop falls once the clock has passed it
    int32_t nextStep = 0;       // a step runs once the clock has reached it
    bool bound = false;         // buffers exist for the bound object and surface
    float stiffness = 0.02f;    // scales the summed spring forces into velocity
    float* velocity = nullptr;  // V per-vertex vertical velocities
    float* force = nullptr;     // V forces of the current step
    uint32_t objectSerial = 0;  // serial of the bound object
};

// Creates an inactive water in the lowest empty slot, its first step and
// drop due 10 ms from now, and binds it to surface 0 of object
// `objectIndex`. Returns the slot, or -1 when every slot is taken.
int createWater(Engine& e, int32_t objectIndex);
// Clears `active`, frees the buffers and the record and empties the slot.
// Empty or out-of-range slots are ignored.
void deleteWater(Engine& e, int32_t slot);

// Binds the water to surface `surface` of object `object`: nothing when that
// very mesh is bound already; otherwise the pair is kept, the intervals of
// 0 or less become 10 ms and the buffers are made anew for the surface's
// vertices. When the surface does not exist (or memory runs out) the water
// stays unbound and does not step until a later binding succeeds.
void bindWater(Engine& e, cWater& w, int32_t object, int32_t surface);

// Runs a water command on the water the dispatcher found in its slot.
// Returns 0 when handled (out := 0; refused values change nothing), 1 when
// the name holds no water keyword.
int runWaterCommand(Engine& e, cWater& w, const Command& c, int32_t& out);
// The keywords runWaterCommand matches, in test order (for checking scripts).
KeywordList waterCommandKeywords();

// One step at the engine clock when the water is active and bound, its mesh
// still the bound one, its object active and the step due: a drop when one
// is due, the springs, the normals. Allocates nothing.
void stepWater(Engine& e, cWater& w);
// Steps every water in slot order.
void runWaters(Engine& e);
