// cShadow: stencil shadows cast by one object from every light. The
// silhouette of the object's mesh as seen from each light is extruded away
// from the light into quads, compiled into one display list (the volume);
// each frame the volumes are counted into the stencil (depth pass: front
// faces up, back faces down) and one translucent quad darkens every pixel
// whose count is not zero.
#pragma once
#include <GL/gl.h>

#include <cstdint>

struct KeywordList;
struct Engine;
struct Command;

// Lights a volume is built for (the engine's light capacity).
constexpr int shadowLightCapacity = 8;

struct cShadow {
    Engine* engine = nullptr;
    bool allLights = false;  // lights that are switched off cast too
    bool active = false;
    bool frontOnly = false;        // only the counting-up pass: the whole volume shows
    int32_t meshObject = -1;       // object whose mesh gives the geometry; checked at use
    int32_t transformObject = -1;  // object whose placement places the volume; checked at use
    int32_t extrusion = 100;
    GLuint displayList = 0;  // 0: no volume
    float colour[4] = {0, 0, 0, 0.6f};
    // The lights the volume was built for: position (engine space) and 1
    // for a light that cast, 0 for none; a change rebuilds the volume.
    float lightsBuilt[shadowLightCapacity][4] = {};
    // The volume's box in the placing object's space (min, then max).
    float bounds[2][3] = {};
};

// Creates an inactive shadow in the lowest empty slot, placed by object `a`
// and shaped by object `b` narrowed to 16 bits, or by `a` when that is
// negative; prepares the mesh's adjacency when the object exists. Returns
// the slot, or -1 when every slot is taken.
int createShadow(Engine& e, int32_t a, int32_t b);
// Clears `active`, deletes the display list, frees the record and empties
// the slot. Empty or out-of-range slots are ignored.
void deleteShadow(Engine& e, int32_t slot);

// Runs a shadow command on the shadow the dispatcher found in its slot.
// Returns 0 when handled (out := 0; refused commands change nothing), 1
// when the name holds no shadow keyword.
int runShadowCommand(Engine& e, cShadow& s, const Command& c, int32_t& out);
// The keywords runShadowCommand matches, in test order (for checking scripts).
KeywordList shadowCommandKeywords();

// Receives one silhouette quad: P, P extruded, Q extruded, Q (object space).
using SilhouetteSink = void (*)(void* user, const float quad[4][3]);

// Calls sink for every quad of the shadow's volume, light by light, and
// returns how many there were; 0 when an object is missing. Rewrites the
// mesh's facesLight flags; makes its adjacency when it has none.
int traceSilhouette(Engine& e, const cShadow& s, SilhouetteSink sink, void* user);
// Rebuilds the display list when the shadow is active and both objects
// exist (2 triangles per quad added to trianglesDrawn), noting the lights it
// was built for; drops it when an object is missing; nothing when inactive.
// The volume pass rebuilds a volume only when its placing object moved or a
// light that casts changed.
void buildShadowVolume(Engine& e, cShadow& s);

// The volume pass and the darkening pass of every shadow, in the scene
// pass after the opaque objects; nothing unless `stencilEffects` is set
// and a shadow slot is occupied. With separate stencil operations a volume
// counts both faces in one draw. Each volume is scissored to its box's
// rectangle on screen and the darkening to the union of them. Leaves the GL
// state as found.
void drawShadows(Engine& e);
