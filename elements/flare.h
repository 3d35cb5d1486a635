// cFlare: a lens flare. A glow sprite at a point in the world or at vertices
// of an object's mesh and, optionally, a screen-space lens effect: a glare
// tint over the whole view and a chain of discs on the line from the flare
// through the screen centre. In test mode 2 the flare fades in and out as
// the depth buffer shows its points hidden or not.
#pragma once
#include <GL/gl.h>

#include <cstdint>

struct KeywordList;
struct Engine;
struct Command;

constexpr int flareListCapacity = 999;

// testMode values.
enum FlareTest : int32_t {
    FLARE_ON_TOP = 0,    // drawn over everything, never culled
    FLARE_DEPTH = 1,     // depth-tested and culled
    FLARE_OCCLUDED = 2,  // culled, drawn on top and faded by the depth read-back
};

struct cFlare {
    float position[3] = {0, 0, 0};  // engine space; an object flare's current point
    bool active = false;
    Engine* engine = nullptr;
    float colour[4] = {1, 1, 1, 1};               // alpha: the visibility of the point drawn last
    float size = 0;                               // half the edge of the glow quad
    float lensIntensity = 0;                      // 0: no lens effect
    int16_t lensSet = 0;                          // disc pattern 0..5
    int32_t objectIndex = -1;                     // object carrying the points, -1 free; checked at use
    int16_t textureList[flareListCapacity] = {};  // texture slots cycled through, checked at use
    int16_t textureCount = 0;
    int16_t emitPoints[flareListCapacity][2] = {};  // (surface, vertex), checked at use
    int16_t emitPointCount = 0;
    int32_t nextTextureTick = 0;  // due when clock > nextTextureTick
    int16_t changeMs = 10;        // 0: no cycling
    int32_t nextFadeTick = 0;     // due when clock > nextFadeTick
    int16_t fadeMs = 10;
    int16_t textureIndex = 0;
    float glare = 1.0f;                         // 0: no glare tint
    bool ringStyle = false;                     // discs: false dark centre, true coloured centre
    int16_t segments = 6;                       // rim vertices of a disc, at least 1
    int16_t pointFade[flareListCapacity] = {};  // 0..255 (a step beyond, at most)
    int16_t fadeStep = 25;
    float emitOffsets[flareListCapacity][3] = {};
    int32_t testMode = FLARE_OCCLUDED;
    int16_t visible = 0;  // the last depth read-back
    // Whether each point was seen by this frame's depth reads, made before
    // any flare draws.
    bool pointSeen[flareListCapacity] = {};
};

// Creates an inactive flare in the lowest empty slot, carried by object
// `objectIndex` (-1: free). It starts in test mode 2 when the engine allows
// the read-back test, else 1. Returns the slot, or -1 when every slot is
// taken.
int createFlare(Engine& e, int32_t objectIndex);
// Clears `active`, frees the record and empties the slot. Empty or
// out-of-range slots are ignored.
void deleteFlare(Engine& e, int32_t slot);

// Runs a flare command on the flare the dispatcher found in its slot.
// Returns 0 when handled (out := 0; refused values change nothing), 1 when
// the name holds no flare keyword.
int runFlareCommand(Engine& e, cFlare& f, const Command& c, int32_t& out);
// The keywords runFlareCommand matches, in test order (for checking scripts).
KeywordList flareCommandKeywords();

// One fade step of a point's counter: up by `step` while seen and below
// 255, down while hidden and above 0.
void stepFade(int16_t& counter, bool seen, int16_t step);

// The depth reads of a frame: sets pointSeen of every point that test mode
// 2 will fade in this draw. A point outside the view frustum or the viewport
// is hidden without a read; the others are read one pixel each, one after
// the other with nothing drawn between, under the current matrices.
void readFlareOcclusion(Engine& e);

// Draws every active flare, in slot order, under the transparent pass's
// state; in the frame's own draw it first reads the depths of all points,
// then steps fades and texture cycling. Leaves the state, the current colour
// and the matrices as found.
void drawFlares(Engine& e);
