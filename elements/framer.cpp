// cFramer; see framer.h.
//
// A path is played in frames. The keys the script appends sit `step` frames
// apart (the first at frame 0); "start" appends a closing key one frame after
// the last, a copy of it, and derives the Hermite tangents from neighbouring
// keys. Each step interpolates the segment that ends at the first key at or
// after the current frame, then moves one frame on; the path ends when the
// frame reaches the closing key.
//
// Keys moved by "frames" need not increase. A segment of zero or negative
// length counts as reached, s stays in [0, 1] and the search ends at the last
// key, so every step yields a finite pose between two keys.
#include "elements/framer.h"

#include <cstdlib>

#include "core/command_args.h"
#include "core/element_life.h"
#include "core/engine.h"
#include "core/keywords.h"
#include "core/slots.h"
#include "elements/element_timing.h"
#include "models/object.h"
#include "models/object_commands.h"
#include "models/object_lookup.h"
#include "script/command.h"
#include "view/camera.h"

namespace {

// In test order: the first keyword found in the name decides ("totalkeys"
// is reached through "total").
// clang-format off
#define FRAMER_KEYWORDS(X)                                                                  \
    X(K_ACTIVE, "active", 1, 1) X(K_OBJECT, "object", 1, 1) X(K_SPEED, "speed", 1, 1)       \
    X(K_LOOP, "loop", 1, 1) X(K_START, "start", 0, 0) X(K_TOTAL, "total", 2, 2)             \
    X(K_ADDKEY, "addkey", 1, 1) X(K_FRAMES, "frames", 2, 2) X(K_POSITION, "position", 4, 4) \
    X(K_ROTATION, "rotation", 4, 4) X(K_TRIMANGLE, "trimangle", 1, 1)                       \
    X(K_TRIMPOS, "trimpos", 1, 1) X(K_FREEANGLE, "freeangle", 1, 1)
// clang-format on
COMMAND_TABLE(FramerKeyword, framerKeywords, FRAMER_KEYWORDS);

// The script's keys stop one short of the limits, leaving room for the
// closing key.
constexpr int32_t scriptKeyLimit = framerKeyLimit - 1;

// Room for at least `count` keys, growing geometrically. False when memory
// ran out (the keys are unchanged then).
bool reserveKeys(cFramer& f, int32_t count) {
    if (count <= f.keyCapacity) return true;
    int32_t capacity = f.keyCapacity < 4 ? 4 : f.keyCapacity * 2;
    if (capacity < count) capacity = count;
    if (capacity > framerKeyLimit) capacity = framerKeyLimit;
    void* grown = std::realloc(f.keys, sizeof(FramerKey) * static_cast<size_t>(capacity));
    if (!grown) return false;
    f.keys = static_cast<FramerKey*>(grown);
    f.keyCapacity = capacity;
    return true;
}

// Appends a key `step` frames after the last one (the first key lands on
// frame 0 whatever its step) with zero tangents. Nothing is appended, and
// the result is false, when the key count or the frame would pass `limit`
// or leave int16, or memory ran out.
bool appendKey(cFramer& f, int32_t step, const float position[3], const float rotation[3], int32_t limit) {
    const int64_t frame = f.keyCount == 0 ? 0 : int64_t{f.totalFrames} + step;
    if (f.keyCount >= limit || frame > limit || frame < INT16_MIN) return false;
    if (!reserveKeys(f, f.keyCount + 1)) return false;
    FramerKey& k = f.keys[f.keyCount];
    k = FramerKey{};
    k.frame = static_cast<int16_t>(frame);
    for (int a = 0; a < 3; ++a) {
        k.position[a] = position[a];
        k.rotation[a] = rotation[a];
    }
    f.totalFrames = static_cast<int16_t>(frame);
    ++f.keyCount;
    return true;
}

// Appends up to `count` keys at the origin, `step` frames apart: as many as
// fit.
void appendKeys(cFramer& f, int32_t count, int32_t step) {
    const float zero[3] = {0, 0, 0};
    for (int32_t n = 0; n < count; ++n)
        if (!appendKey(f, step, zero, zero, scriptKeyLimit)) return;
}

// Prepares the path and plays it from frame 0: appends the closing key
// once in the animator's life and derives the tangents. Fewer than two keys
// leave the animator as it was; the result says whether it was prepared.
bool prepare(cFramer& f) {
    if (f.keyCount < 2) return false;
    if (!f.prepared) {
        const FramerKey last = f.keys[f.keyCount - 1];
        if (!appendKey(f, 1, last.position, last.rotation, framerKeyLimit)) return false;
    }
    const int n = f.keyCount;
    FramerKey* k = f.keys;
    for (int a = 0; a < 3; ++a) {
        // The ends take their own values; the script's last key keeps what
        // it has.
        k[0].positionTangent[a] = k[0].position[a];
        k[0].rotationTangent[a] = k[0].rotation[a];
        k[n - 1].positionTangent[a] = k[n - 1].position[a];
        k[n - 1].rotationTangent[a] = k[n - 1].rotation[a];
        for (int j = 1; j <= n - 3; ++j) {
            k[j].positionTangent[a] = (k[j + 1].position[a] - k[j - 1].position[a]) * f.trimPos;
            k[j].rotationTangent[a] = (k[j + 1].rotation[a] - k[j - 1].rotation[a]) * f.trimAngle;
        }
    }
    f.prepared = true;
    f.active = true;
    f.frame = 0;
    f.segment = 1;
    return true;
}

// The first key index i >= 1 with a frame at or after the current one, the
// last key when none is. Starts at the cursor: the keys before it lie before
// an earlier frame, so before this one too.
int32_t findSegment(cFramer& f) {
    const int32_t last = f.keyCount - 1;
    int32_t i = f.segment < 1 ? 1 : f.segment > last ? last : f.segment;
    while (i < last && f.keys[i].frame < f.frame) ++i;
    f.segment = i;
    return i;
}

void hermite(const float* p0, const float* p1, const float* m0, const float* m1, const float h[4],
             float* out) {
    for (int a = 0; a < 3; ++a) out[a] = p0[a] * h[0] + p1[a] * h[1] + m0[a] * h[2] + m1[a] * h[3];
}

// Hands the pose to the camera or to the object in slot `target`; an empty
// or out-of-range slot is skipped.
void applyPose(Engine& e, const cFramer& f, const FramerPose& pose) {
    if (f.target < 0) {
        setCameraPosition(e, pose.position[0], pose.position[1], pose.position[2]);
        if (!f.freeAngle) setCameraRotation(e, pose.rotation[0], pose.rotation[1], pose.rotation[2]);
        return;
    }
    if (cObject* o = objectAt(e, f.target))
        placeObject(*o, pose.position, f.freeAngle ? nullptr : pose.rotation);
}

// The key `k` names when it exists, else null.
FramerKey* keyAt(cFramer& f, int32_t k) { return k >= 0 && k < f.keyCount ? &f.keys[k] : nullptr; }

}  // namespace

int createFramer(Engine& e, int32_t target) {
    return createSlotElement(e.framers, e.framerCount, [&](cFramer& f) {
        f.engine = &e;
        f.target = target;
        f.nextTick = e.clock;
    });
}

void deleteFramer(Engine& e, int32_t slot) {
    deleteSlotElement(e.framers, e.framerCount, slot, [](cFramer& f) { std::free(f.keys); });
}

int runFramerCommand(Engine&, cFramer& f, const Command& c, int32_t& out) {
    out = 0;
    const CommandArgs p = elementArgs(c);
    const int keyword = matchKeyword(c.name, framerKeywords);
    switch (keyword) {
        case K_ACTIVE:
            f.active = p.on(0);
            break;
        case K_OBJECT:
            f.target = p.i(0);
            break;
        case K_SPEED:
            f.stepMs = p.i(0);
            break;
        case K_LOOP:
            f.loop = p.nonzero(0);
            break;
        case K_START:
            prepare(f);
            break;
        case K_TOTAL:
            appendKeys(f, p.i(0), p.i(1));
            break;
        case K_ADDKEY:
            appendKeys(f, 1, p.i(0));
            break;
        case K_FRAMES:
            if (FramerKey* k = keyAt(f, p.i(0))) {
                k->frame = clampToInt16(p.i(1));
                f.segment = 1;  // the keys before the cursor may have moved
            }
            break;
        case K_POSITION:
        case K_ROTATION:
            if (FramerKey* k = keyAt(f, p.i(0))) {
                float* v = keyword == K_POSITION ? k->position : k->rotation;
                for (int a = 0; a < 3; ++a) v[a] = p.f(1 + a);
            }
            break;
        case K_TRIMANGLE:
            f.trimAngle = p.f(0);
            break;
        case K_TRIMPOS:
            f.trimPos = p.f(0);
            break;
        case K_FREEANGLE:
            f.freeAngle = p.nonzero(0);
            break;
        default:
            return 1;
    }
    return 0;
}

namespace {

// Advances the animator one frame and fills `pose`; false when it has
// nothing to deliver (the path ended without looping, or too few keys).
bool advanceFramer(cFramer& f, FramerPose& pose) {
    if (!f.prepared) prepare(f);
    if (f.frame >= f.totalFrames) {
        if (!f.loop) {
            f.active = false;
            return false;
        }
        prepare(f);
    }
    if (!f.prepared) return false;  // fewer than two keys: nothing to play

    const int32_t i = findSegment(f);
    const FramerKey& a = f.keys[i - 1];
    const FramerKey& b = f.keys[i];
    const int32_t length = b.frame - a.frame;
    float s = length <= 0 ? 1.0f : static_cast<float>(f.frame - a.frame) / static_cast<float>(length);
    s = s < 0.0f ? 0.0f : s > 1.0f ? 1.0f : s;
    const float s2 = s * s, s3 = s2 * s;
    const float h[4] = {1 - 3 * s2 + 2 * s3, 3 * s2 - 2 * s3, s - 2 * s2 + s3, s3 - s2};
    hermite(a.position, b.position, a.positionTangent, b.positionTangent, h, pose.position);
    if (f.freeAngle)
        pose.rotation[0] = pose.rotation[1] = pose.rotation[2] = 0.0f;
    else
        hermite(a.rotation, b.rotation, a.rotationTangent, b.rotationTangent, h, pose.rotation);
    ++f.frame;
    return true;
}

}  // namespace

bool stepFramer(cFramer& f, int32_t clock, int32_t since, FramerPose& pose) {
    if (!f.active) return false;
    const DueSteps due = stepsDue(clock, since, f.nextTick, f.stepMs);
    bool delivered = false;
    for (int32_t j = 0; j < due.count && f.active; ++j) delivered = advanceFramer(f, pose) || delivered;
    return delivered;
}

void runFramers(Engine& e) {
    slotsOf(e.framers, e.framerCount).each([&](cFramer& f) {
        FramerPose pose;
        if (stepFramer(f, e.clock, e.stepsSince, pose)) applyPose(e, f, pose);
    });
}

// "totalkeys" reaches "total" by design.
constexpr const char* const framerAliases[] = {"totalkeys"};
KeywordList framerCommandKeywords() {
    return keywordList(framerKeywords, framerKeywordsValues, framerAliases);
}
