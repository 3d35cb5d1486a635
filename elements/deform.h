// cDeform: an object animator that changes one object by constant steps at a
// fixed interval of the engine clock: it scales its mesh, shifts the colour
// and alpha of its materials, spins it and moves it.
#pragma once
#include <GL/gl.h>

#include <cstdint>

struct KeywordList;
struct Engine;
struct Command;
struct NormalScratch;

// A scale step is not applied when a vertex coordinate would leave
// [-deformCoordinateLimit, deformCoordinateLimit]: within it the object's
// truncated bounding boxes still enclose the mesh.
constexpr float deformCoordinateLimit = 65535.0f;

struct cDeform {
    bool active = false;
    Engine* engine = nullptr;
    int16_t objectIndex = 0;
    int16_t stepMs = 10;
    int32_t nextTick = 0;
    float scaleFactor[3] = {1, 1, 1};  // applied to the mesh afresh at every step
    bool scaling = false;
    float scaleStep = 0;  // added to each non-zero factor at every step
    int16_t blending = 0;
    float colourStep[4] = {1, 1, 1, 1};  // RGBA
    bool spinning = false;
    bool moving = false;
    float spinStep[3] = {0, 0, 0};  // script space, degrees
    float moveStep[3] = {0, 0, 0};  // script space
    // The normal pass's counters, made at the first scale step and kept so
    // that later steps allocate nothing.
    NormalScratch* normals = nullptr;
};

// Creates an inactive animator of object `objectIndex` (kept as an int16,
// clamped, so 65537 never aliases slot 1) in the lowest empty slot, its
// first step due 10 ms from now. Returns the slot, or -1 when all are taken.
int createDeform(Engine& e, int32_t objectIndex);
// Frees the animator and its scratch and empties its slot; the object stays
// as it was last changed. Empty or out-of-range slots are ignored.
void deleteDeform(Engine& e, int32_t slot);

// Runs a deform command on the animator the dispatcher found in its slot.
// Returns 0 when handled (out := 0), 1 when the name holds no deform keyword.
int runDeformCommand(Engine& e, cDeform& deform, const Command& c, int32_t& out);
// The keywords runDeformCommand matches, in test order (for checking scripts).
KeywordList deformCommandKeywords();

// One step at the engine clock, when the animator is active, its object
// exists and is active, and the step is due: scale, colour, spin, move, in
// that order. An animator whose object is missing or inactive keeps its
// schedule.
void stepDeform(Engine& e, cDeform& deform);
// Steps every animator in slot order.
void runDeforms(Engine& e);
