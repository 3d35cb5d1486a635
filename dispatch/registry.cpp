// Scene registry; see registry.h.
//
// Element classes are wired in here as they are built; a class that the
// engine does not have yet is still recognised by name, creates nothing
// (-1), reads as inactive and deletes as an empty slot.
#include "dispatch/registry.h"

#include <GL/gl.h>

#include <cstdio>

#include "core/keywords.h"
#include "core/slots.h"
#include "core/data_files.h"
#include "engine/engine.h"
#include "engine/picking.h"
#include "models/model_files.h"
#include "models/object.h"
#include "resources/texture_bank.h"
#include "core/numbers.h"
#include "engine/script_runner.h"

namespace {

enum LoadKind { TEXTURE, ARB_PROGRAM, GLSL_PROGRAM };

struct LoadExtension {
    const char* extension;
    LoadKind kind;
};

// The kinds tried after the model files (gfx, 3ds, obj: model_files.h).
const LoadExtension loadOrder[] = {
    {"png", TEXTURE},     {"jpg", TEXTURE},      {"vp", ARB_PROGRAM},
    {"fp", ARB_PROGRAM},  {"vert", GLSL_PROGRAM}, {"frag", GLSL_PROGRAM},
};

const char* const newKeywords[] = {"cFramer", "cDeform", "cParticle", "cLight", "cFlare",
                                   "cWater",  "cBloom",  "cGlow",     "cBlur",  "cShadow",
                                   "cCSG",    "cFluide", "cTexgfx",   "cSkybox", "cRad"};

enum DeleteKeyword {
    D_OBJECT, D_SHADOW, D_BLUR, D_GLOW, D_BLOOM, D_CSG, D_LIGHT, D_FLARE, D_WATER, D_FLUIDE,
    D_TEXGFX, D_PARTICLE, D_SKYBOX, D_DEFORM, D_FRAMER, D_RADIO, D_ALL, deleteKeywordCount
};
const char* const deleteKeywords[] = {"cObject", "cShadow", "cBlur",   "cGlow",     "cBloom",  "cCSG",
                                      "cLight",  "cFlare",  "cWater",  "cFluide",   "cTexgfx", "cParticle",
                                      "cSkybox", "cDeform", "cFramer", "cRadio",    "all"};
static_assert(sizeof deleteKeywords / sizeof deleteKeywords[0] == deleteKeywordCount);

enum StatusKeyword {
    S_FRAMER, S_DEFORM, S_PARTICLE, S_LIGHT, S_FLARE, S_WATER, S_FLUIDE, S_BLOOM, S_GLOW, S_BLUR,
    S_SHADOW, S_CSG, S_TEXGFX, S_SKYBOX, S_OBJECT, S_OBJPX, S_OBJPY, S_OBJPZ, S_OBJRX, S_OBJRY,
    S_OBJRZ, S_CAMPX, S_CAMPY, S_CAMPZ, S_CAMRX, S_CAMRY, S_CAMRZ, S_KEYSTATE, S_SELECTION,
    statusKeywordCount
};
const char* const statusKeywords[] = {
    "cFramer", "cDeform", "cParticle", "cLight", "cFlare", "cWater", "cFluide", "cBloom",
    "cGlow",   "cBlur",   "cShadow",   "cCSG",   "cTextgfx", "cSkybox", "cObject", "cObjPX",
    "cObjPY",  "cObjPZ",  "cObjRX",    "cObjRY", "cObjRZ", "cCamPX", "cCamPY", "cCamPZ",
    "cCamRX",  "cCamRY",  "cCamRZ",    "keystate", "selection"};
static_assert(sizeof statusKeywords / sizeof statusKeywords[0] == statusKeywordCount);


}  // namespace

int loadResource(Engine& e, const char* name, int32_t& out) {
    out = 0;
    ModelFile model;
    if (findModelFile(e.dataFolder, name, 0, &model)) {
        out = createObject(e, name, model);
        return 0;
    }
    for (const LoadExtension& l : loadOrder) {
        char file[pathCapacity], path[pathCapacity];
        int n = std::snprintf(file, sizeof file, "%s.%s", name, l.extension);
        if (n < 0 || static_cast<size_t>(n) >= sizeof file || !findDataFile(e.dataFolder, file, path, sizeof path))
            continue;
        switch (l.kind) {
        case TEXTURE: out = loadTexture(e, name, GL_REPEAT); break;
        case ARB_PROGRAM:
        case GLSL_PROGRAM: out = -1; break;  // program loading is not available yet
        }
        return 0;
    }
    return 1;
}

int createElement(Engine&, const char* className, float, float, int32_t& out) {
    out = -1;
    return matchKeyword(className, newKeywords) < 0 ? 1 : 0;
}

int deleteElement(Engine& e, const char* className, float a, int32_t& out) {
    out = 1;
    int32_t slot = truncToInt(a);
    switch (matchKeyword(className, deleteKeywords)) {
    case D_OBJECT: deleteObject(e, slot); return 0;
    case D_ALL: removeAllElements(e); return 0;
    case -1: out = 0; return 1;
    default: return 0;
    }
}

int queryStatus(Engine& e, const char* query, float value, int32_t& out) {
    out = 0;
    int32_t v = truncToInt(value);
    int k = matchKeyword(query, statusKeywords);
    if (k < 0) return 1;
    const cObject* o = slotElement(e.objects, v);
    switch (k) {
    case S_OBJECT: out = o && o->active ? 1 : 0; break;
    case S_OBJPX: case S_OBJPY: case S_OBJPZ: out = o ? truncToInt(o->position[k - S_OBJPX]) : 0; break;
    case S_OBJRX: case S_OBJRY: case S_OBJRZ: out = o ? truncToInt(o->rotation[k - S_OBJRX]) : 0; break;
    case S_CAMPX: case S_CAMPY: case S_CAMPZ: out = truncToInt(e.cameraPos[k - S_CAMPX]); break;
    case S_CAMRX: case S_CAMRY: case S_CAMRZ: out = truncToInt(e.cameraRot[k - S_CAMRX]); break;
    case S_KEYSTATE: out = v == e.inputState ? 1 : 0; break;
    case S_SELECTION: out = pickObject(e); break;
    default: break;  // classes the engine does not have yet read as inactive
    }
    return 0;
}

int removeAllElements(Engine& e) {
    removeScriptRunner(e);
    for (int slot = 0; slot < objectCapacity; ++slot) deleteObject(e, slot);
    e.objectCount = e.shadowCount = e.csgCount = e.lightCount = e.flareCount = 0;
    e.waterCount = e.fluidCount = e.texViewCount = e.particleCount = 0;
    e.deformCount = e.framerCount = 0;
    if (e.fontTexture != 0) deleteTexture(e, e.fontTexture);
    if (e.cubeMapSlot != 0) deleteTexture(e, e.cubeMapSlot);
    e.fontTexture = 0;
    e.cubeMapSlot = 0;
    return 1;
}
