// cFramer: a key-frame animator that moves the camera or one object along a
// path of keys, interpolated with cubic Hermite curves, one animation frame
// per `stepMs` milliseconds of the engine clock.
#pragma once
#include <GL/gl.h>

#include <cstdint>

struct KeywordList;
struct Engine;
struct Command;

// One key: the frame at which it is reached and the pose there, as the
// script gave it (engine-space signs are applied only to the output).
struct FramerKey {
    int16_t frame = 0;
    float position[3] = {0, 0, 0};
    float rotation[3] = {0, 0, 0};  // degrees
    float positionTangent[3] = {0, 0, 0};
    float rotationTangent[3] = {0, 0, 0};
};

// At most this many keys, the closing key included; the script's keys leave
// room for it. `totalFrames` likewise stays below INT16_MAX before the
// closing key is appended one frame after it.
constexpr int16_t framerKeyLimit = INT16_MAX;

struct cFramer {
    bool active = false;
    bool loop = false;
    int32_t stepMs = 10;
    int32_t target = 0;  // object slot; negative: the camera
    Engine* engine = nullptr;
    int32_t nextTick = 0;
    FramerKey* keys = nullptr;  // keyCount keys in keyCapacity
    bool freeAngle = false;     // when set, rotation is not animated
    float trimPos = 0.7f;
    float trimAngle = 0.7f;
    int16_t keyCount = 0;
    int16_t totalFrames = 0;  // frame of the last key appended
    bool prepared = false;    // tangents computed and the closing key appended
    int32_t frame = 0;        // current animation frame
    int32_t keyCapacity = 0;
    // The segment the last step interpolated: where the next search starts.
    // Frames only grow between preparations and key moves, which reset it.
    int32_t segment = 1;
};

// Creates an idle animator in the lowest empty slot, aimed at `target`,
// its first step due at the current clock. Returns the slot, or -1 when all
// are taken.
int createFramer(Engine& e, int32_t target);
// Frees the animator and its keys and empties its slot. Empty or
// out-of-range slots are ignored.
void deleteFramer(Engine& e, int32_t slot);

// Runs a framer command on the animator the dispatcher found in its slot.
// Returns 0 when handled (out := 0), 1 when the name holds no framer keyword.
int runFramerCommand(Engine& e, cFramer& framer, const Command& c, int32_t& out);
// The keywords runFramerCommand matches, in test order (for checking scripts).
KeywordList framerCommandKeywords();

// The pose a step delivers, in script space.
struct FramerPose {
    float position[3];
    float rotation[3];  // (0, 0, 0) and unused with freeAngle
};

// The steps due at the engine clock since the pass at `since`
// (elements/element_timing.h): advances one frame for each and fills `pose`
// with the last. Returns whether a pose was delivered.
bool stepFramer(cFramer& framer, int32_t clock, int32_t since, FramerPose& pose);
// Steps every animator in slot order and hands each pose to the camera or
// the object it drives.
void runFramers(Engine& e);
