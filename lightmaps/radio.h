// cRadio: the radiosity light-map baker, a single element without an index
// ("new cRad", "delete cRadio", commands of category 10). It keeps the
// settings of its bakes, the light-map images of the last one, and which
// materials it has given a light map in place of their base texture.
//
// While a baker exists, a material it baked shows its light map as its base
// texture, its own base texture parked in lightTexture; destroying the
// baker puts the base texture back, keeps the light map as the material's
// light texture and, in save mode, writes the images and re-saves the models.
#pragma once
#include <GL/gl.h>

#include <cstdint>

#include "core/texture_slot.h"
#include "lightmaps/lightmap_layout.h"

struct KeywordList;
struct Engine;
struct Command;
struct cObject;
struct PlatformMutex;

// A texture the baker put in front of a material, told by its slot, its
// OpenGL name and its texture name: the script may give the material another
// texture, and a deleted slot may be taken again.
struct TextureMark {
    int16_t slot = 0;
    uint32_t glId = 0;
    char name[sizeof TextureSlot::name] = {};
};

// A material whose base texture the baker exchanged for a light map. The
// object is told by slot and serial, the material by its surface and index.
struct BakedMaterial {
    int32_t slot = -1;
    uint32_t serial = 0;
    int32_t surface = 0;
    int32_t material = 0;
    int32_t number = 0;      // light-map number of its image in the last bake, 0 when none
    bool bakerMade = false;  // the map in front is one the baker made
    TextureMark front;       // the map the baker shows as the base texture
};

struct cRadio {
    PlatformMutex* lock = nullptr;  // held during a bake and during destruction
    bool saveMode = true;
    float litPower = 4.0f;
    // bumpMaps, lightMaps, multisample, envMaps, stencilEffects, normalMaps.
    bool savedFlags[6] = {};
    int32_t defaultPolyDiv = 1;
    Engine* engine = nullptr;
    float savedCameraPos[3] = {};
    float savedCameraRot[3] = {};
    GLuint quadList = 0;  // full-screen quad of the weighting overlay
    int16_t lambertTexture = 0;
    int32_t lmSize = 256;
    int32_t scrSize = 64;
    uint8_t* samples = nullptr;  // RGB samples of the material being baked
    int32_t defaultLmAngle = 120;
    uint8_t* readBuffer = nullptr;  // one sample view read back
    uint8_t* lightMapPixels[lightMapLimit] = {};
    char lightMapNames[lightMapLimit][lightMapNameCapacity] = {};
    int32_t darkLevel = 1;

    // Edge of the images in lightMapPixels (the last bake's light-map size).
    int32_t mapSize = 0;
    // Materials exchanged, at most one per light-map number.
    BakedMaterial baked[lightMapLimit - 1];
    int32_t bakedCount = 0;
    // The last bake was broken off by a close or the quit key: its images
    // are incomplete, so destroying the baker writes no file.
    bool cancelled = false;
    // lambertTexture was loaded by the baker, which deletes it at its end.
    bool ownsLambert = false;
};

// "new cRad": destroys an existing baker (with its saving) and makes a new
// one. Returns 1.
int32_t createRadio(Engine& e);
// "delete cRadio", clean-up and shutdown: destroys the baker, if any.
void deleteRadio(Engine& e);
// A command of category 10 for the existing baker; 0 when handled, 1 when the
// name holds none of its keywords. `out` is 0.
int runRadioCommand(Engine& e, cRadio& r, const Command& c, int32_t& out);
// The keywords runRadioCommand matches, in test order (for checking scripts).
KeywordList radioCommandKeywords();
// Gives a new object the baker's default light-map angle and depth, or 120
// and 1 without a baker.
void applyBakerDefaults(const Engine& e, cObject& o);
