// cTexgfx: a texture view. It works on one material of one surface of an
// object and can render the scene from a camera of its own into one of the
// material's textures (or all six faces of a cube map from the object's
// place), cycle the material's texture through a list of slots, and scroll
// the surface's texture coordinates, each at an interval of its own.
#pragma once
#include <GL/gl.h>

#include <cstdint>

struct KeywordList;
struct Engine;
struct Command;

constexpr int texViewListCapacity = 999;

// `target` values: 0..4 the material's base, environment, light, bump and
// normal texture; the cube map; above it a fixed texture slot plus
// texViewFixedSlot. Any other value is the base texture.
constexpr int32_t texViewCubeTarget = 999;
constexpr int32_t texViewFixedSlot = 1000;

struct cTexgfx {
    Engine* engine = nullptr;
    int32_t objectIndex = 0;  // object, surface and material worked on; checked at use
    int32_t surfaceIndex = 0;
    int32_t materialIndex = 0;
    int32_t target = 0;
    bool active = false;
    bool cycling = false;
    int16_t textureCount = 0;
    int16_t changeMs = 10;
    int32_t nextChange = 0;                         // due when clock > nextChange
    int16_t textureList[texViewListCapacity] = {};  // slots 0..254; checked at use
    int16_t cyclePos = 0;
    bool shifting = false;
    int16_t shiftMs = 10;
    int32_t nextShift = 0;  // due when clock > nextShift
    float shiftU = 0, shiftV = 0;
    bool rendering = false;
    float viewPosition[3] = {0, 0, 0};  // 2D: camera position; cube: factors of the camera's
    float viewAngle[3] = {0, 0, 0};     // 2D: camera rotation, engine convention
    int32_t fovOverride = -1;           // 2D: field of view of the render; -1 the engine's
    int32_t renderMs = 10;
    int32_t nextRender = 0;  // due when clock >= nextRender
};

// Creates an inactive view in the lowest empty slot, bound to object
// `objectIndex` reduced to its low 8 bits, surface 0, material 0; its
// steps fall due 10 ms after the engine clock. Returns the slot, or -1 when
// every slot is taken.
int createTexView(Engine& e, int32_t objectIndex);
// Clears `active`, frees the record and empties the slot. Empty or
// out-of-range slots are ignored.
void deleteTexView(Engine& e, int32_t slot);

// Runs a texture-view command on the view the dispatcher found in its slot.
// Returns 0 when handled (out := 0; refused values change nothing), 1 when
// the name holds no keyword.
int runTexViewCommand(Engine& e, cTexgfx& v, const Command& c, int32_t& out);
// The keywords runTexViewCommand matches, in test order (for checking scripts).
KeywordList texViewCommandKeywords();

// The animation pass's part: every active view whose object is active
// cycles its material's texture and scrolls its surface's texture
// coordinates when those steps are on and due.
void stepTextureViews(Engine& e);

// Renders `v` when it renders, is active, its object is active and visible,
// its surface visible, its material exists, its render is due and what it
// renders into exists; the texture is first made to fit a window that is
// smaller. The camera, window size, projection, viewport, filter mode,
// multisampling and GL state are as they were afterwards, and the scene is
// marked changed. True when it rendered.
bool renderTextureView(Engine& e, cTexgfx& v);
// The frame's views pass: renderTextureView for every view in slot order,
// counting the renders in `viewsRendered`.
void renderTextureViews(Engine& e);
