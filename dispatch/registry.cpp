// Scene registry; see registry.h.
//
// "new", "delete" and "status" match their class keywords here and reach
// each class through its row of the table of element classes
// (element_classes.h); "load" tries the model files, then images and
// program files, in a fixed order.
#include "dispatch/registry.h"

#include <GL/gl.h>

#include <cstdio>

#include "core/data_files.h"
#include "core/engine.h"
#include "core/keywords.h"
#include "core/numbers.h"
#include "core/slots.h"
#include "dispatch/element_classes.h"
#include "lightmaps/radio.h"
#include "models/model_cache.h"
#include "models/model_files.h"
#include "models/object.h"
#include "models/picking.h"
#include "resources/font.h"
#include "resources/programs.h"
#include "resources/texture_bank.h"
#include "script/command.h"

namespace {

// How a file that is not a model gets loaded. Several extensions share one kind, so findLoadFile
// picks a row by extension and loadResource switches on the kind alone.
enum LoadKind { TEXTURE, ARB_PROGRAM, GLSL_PROGRAM };

// One row per extension, written without its dot. The position of a row in loadOrder is its
// priority: when both name.png and name.jpg exist, the png row is found first.
struct LoadExtension {
    const char* extension;
    LoadKind kind;
};

// The kinds tried after the model files (gfx, 3ds, obj: model_files.h).
const LoadExtension loadOrder[] = {
    {"png", TEXTURE},    {"jpg", TEXTURE},       {"vp", ARB_PROGRAM},
    {"fp", ARB_PROGRAM}, {"vert", GLSL_PROGRAM}, {"frag", GLSL_PROGRAM},
};

// The class keywords of "new", "delete" and "status": each list keeps its own
// order and spellings ("cRad" creates the baker that "cRadio" deletes, the
// status keyword of texture views is "cTextgfx"), and each keyword names the
// category of its class.
// clang-format off
#define NEW_KEYWORDS(X)                                                                           \
    X(N_FRAMER, "cFramer", CATEGORY_FRAMER) X(N_DEFORM, "cDeform", CATEGORY_DEFORM)               \
    X(N_PARTICLE, "cParticle", CATEGORY_PARTICLE) X(N_LIGHT, "cLight", CATEGORY_LIGHT)            \
    X(N_FLARE, "cFlare", CATEGORY_FLARE) X(N_WATER, "cWater", CATEGORY_WATER)                     \
    X(N_BLOOM, "cBloom", CATEGORY_BLOOM) X(N_GLOW, "cGlow", CATEGORY_GLOW)                        \
    X(N_BLUR, "cBlur", CATEGORY_BLUR) X(N_SHADOW, "cShadow", CATEGORY_SHADOW)                     \
    X(N_CSG, "cCSG", CATEGORY_CSG) X(N_FLUIDE, "cFluide", CATEGORY_FLUIDE)                        \
    X(N_TEXGFX, "cTexgfx", CATEGORY_TEXGFX) X(N_SKYBOX, "cSkybox", CATEGORY_SKYBOX)               \
    X(N_RADIO, "cRad", CATEGORY_RADIO)
// "all" carries noCategory because it stands for no single class; deleteElement must catch D_ALL
// before it looks up a row.
#define DELETE_KEYWORDS(X)                                                                        \
    X(D_OBJECT, "cObject", CATEGORY_OBJECT) X(D_SHADOW, "cShadow", CATEGORY_SHADOW)               \
    X(D_BLUR, "cBlur", CATEGORY_BLUR) X(D_GLOW, "cGlow", CATEGORY_GLOW)                           \
    X(D_BLOOM, "cBloom", CATEGORY_BLOOM) X(D_CSG, "cCSG", CATEGORY_CSG)                           \
    X(D_LIGHT, "cLight", CATEGORY_LIGHT) X(D_FLARE, "cFlare", CATEGORY_FLARE)                     \
    X(D_WATER, "cWater", CATEGORY_WATER) X(D_FLUIDE, "cFluide", CATEGORY_FLUIDE)                  \
    X(D_TEXGFX, "cTexgfx", CATEGORY_TEXGFX) X(D_PARTICLE, "cParticle", CATEGORY_PARTICLE)         \
    X(D_SKYBOX, "cSkybox", CATEGORY_SKYBOX) X(D_DEFORM, "cDeform", CATEGORY_DEFORM)               \
    X(D_FRAMER, "cFramer", CATEGORY_FRAMER) X(D_RADIO, "cRadio", CATEGORY_RADIO)                  \
    X(D_ALL, "all", noCategory)
// The position and rotation keywords must stay in X, Y, Z order and next to each other:
// queryStatus subtracts the X keyword of a group from the matched one to get the array index. Rows
// with a category are answered through the class table, those with noCategory by the switch in
// queryStatus.
#define STATUS_KEYWORDS(X)                                                                        \
    X(S_FRAMER, "cFramer", CATEGORY_FRAMER) X(S_DEFORM, "cDeform", CATEGORY_DEFORM)               \
    X(S_PARTICLE, "cParticle", CATEGORY_PARTICLE) X(S_LIGHT, "cLight", CATEGORY_LIGHT)            \
    X(S_FLARE, "cFlare", CATEGORY_FLARE) X(S_WATER, "cWater", CATEGORY_WATER)                     \
    X(S_FLUIDE, "cFluide", CATEGORY_FLUIDE) X(S_BLOOM, "cBloom", CATEGORY_BLOOM)                  \
    X(S_GLOW, "cGlow", CATEGORY_GLOW) X(S_BLUR, "cBlur", CATEGORY_BLUR)                           \
    X(S_SHADOW, "cShadow", CATEGORY_SHADOW) X(S_CSG, "cCSG", CATEGORY_CSG)                        \
    X(S_TEXGFX, "cTextgfx", CATEGORY_TEXGFX) X(S_SKYBOX, "cSkybox", CATEGORY_SKYBOX)              \
    X(S_OBJECT, "cObject", CATEGORY_OBJECT)                                                       \
    X(S_OBJPX, "cObjPX", noCategory) X(S_OBJPY, "cObjPY", noCategory)                             \
    X(S_OBJPZ, "cObjPZ", noCategory) X(S_OBJRX, "cObjRX", noCategory)                             \
    X(S_OBJRY, "cObjRY", noCategory) X(S_OBJRZ, "cObjRZ", noCategory)                             \
    X(S_CAMPX, "cCamPX", noCategory) X(S_CAMPY, "cCamPY", noCategory)                             \
    X(S_CAMPZ, "cCamPZ", noCategory) X(S_CAMRX, "cCamRX", noCategory)                             \
    X(S_CAMRY, "cCamRY", noCategory) X(S_CAMRZ, "cCamRZ", noCategory)                             \
    X(S_KEYSTATE, "keystate", noCategory) X(S_SELECTION, "selection", noCategory)
// clang-format on

// A keyword that names no element class.
constexpr int noCategory = -1;
// Keeps only the third field of a row, so that expanding a keyword list with it yields the
// initialisers of a category array.
#define KEYWORD_CATEGORY(name, text, category) category,

KEYWORD_TABLE(NewKeyword, newKeywords, NEW_KEYWORDS);
// Runs parallel to newKeywords: both expand the same list, so the index from matchKeyword also
// selects the category. "cRad" is the fifteenth row, index 14, and newCategories[14] is
// CATEGORY_RADIO. Adding or moving a row in the list keeps the two in step.
constexpr int newCategories[] = {NEW_KEYWORDS(KEYWORD_CATEGORY)};
KEYWORD_TABLE(DeleteKeyword, deleteKeywords, DELETE_KEYWORDS);
constexpr int deleteCategories[] = {DELETE_KEYWORDS(KEYWORD_CATEGORY)};
KEYWORD_TABLE(StatusKeyword, statusKeywords, STATUS_KEYWORDS);
constexpr int statusCategories[] = {STATUS_KEYWORDS(KEYWORD_CATEGORY)};

// A new object holding the model of `file`. Under --watch the model cache is
// asked first: a model whose file has not changed is copied, not read, and
// one read from its file is kept for the next reload.
int loadObject(Engine& e, const char* name, const ModelFile& file) {
    const int slot = createEmptyObject(e);
    cObject* o = slotsOf(e.objects, e.objectCount).at(slot);
    // Without a new object there is nothing to fill, and the failed slot number goes back to the
    // script as the result.
    if (!o) return slot;
    ModelCache* cache = e.modelCache;
    // The order of the tests matters: a successful copy from the cache skips the read, and only a
    // model that loadModel has just read successfully is kept. Without a cache the model is read
    // and nothing is kept. The slot is returned whether or not the read succeeded.
    if (!(cache && copyKeptModel(e, *cache, file, *o)) && loadModel(e, *o, name, file) && cache)
        keepModel(e, *cache, file, *o);
    // Comes after keepModel, so the model is handed to the cache before these defaults are
    // applied, and an object filled from the cache gets them here just like a freshly read one.
    applyBakerDefaults(e, *o);
    return slot;
}

}  // namespace

namespace {
// The first of the non-model files "load" tries for `name` that exists, or null.
const LoadExtension* findLoadFile(const char* dataFolder, const char* name) {
    for (const LoadExtension& l : loadOrder) {
        char file[pathCapacity], path[pathCapacity];
        int n = std::snprintf(file, sizeof file, "%s.%s", name, l.extension);
        // snprintf returns the length the full text needs, so a result of sizeof file or more
        // means the name was cut. Such a row is skipped, as a shortened name could match a
        // different file.
        if (n >= 0 && static_cast<size_t>(n) < sizeof file &&
            findDataFile(dataFolder, file, path, sizeof path))
            return &l;
    }
    return nullptr;
}
}  // namespace

// The return value tells only whether a file was found. What the chosen loader reports goes into
// `out`, so a file that exists but fails to load still gives 0 here.
int loadResource(Engine& e, const char* name, int32_t& out) {
    out = 0;
    ModelFile model;
    // Models come before everything else: with crate.obj and crate.png both present, the model is
    // loaded and the image is not looked for.
    if (findModelFile(e.dataFolder, name, 0, &model)) {
        out = loadObject(e, name, model);
        return 0;
    }
    const LoadExtension* l = findLoadFile(e.dataFolder, name);
    if (!l) return 1;
    // The loaders receive the bare name, not the extension that was found; the row decides only
    // which loader runs.
    switch (l->kind) {
        case TEXTURE:
            out = loadTexture(e, name, GL_REPEAT);
            break;
        case ARB_PROGRAM:
            out = loadArbProgram(e, name);
            break;
        case GLSL_PROGRAM:
            out = loadGlslProgram(e, name);
            break;
    }
    return 0;
}

// Makes the same two searches as loadResource but loads nothing. The two must change together, or
// this answer stops predicting what "load" does.
bool loadFileExists(const char* dataFolder, const char* name) {
    ModelFile model;
    return findModelFile(dataFolder, name, 0, &model) || findLoadFile(dataFolder, name);
}

// `capacity` must be at least 1, since the terminator is written before any size test.
void describeLoadFiles(const char* name, char* out, size_t capacity) {
    constexpr int loadKinds = static_cast<int>(sizeof loadOrder / sizeof loadOrder[0]);
    const int total = modelFileKindCount + loadKinds;
    size_t used = 0;
    out[0] = '\0';
    for (int i = 0; i < total && used < capacity; ++i) {
        // One index runs over both tables: with three model kinds, i = 3 is the first row of
        // loadOrder, "png".
        const char* extension = i < modelFileKindCount ? modelFileKinds[i].extension
                                                       : loadOrder[i - modelFileKindCount].extension;
        const char* separator = i == 0 ? "" : i + 1 == total ? " or " : ", ";
        int n = std::snprintf(out + used, capacity - used, "%s%s.%s", separator, name, extension);
        if (n < 0) break;
        // `used` grows by the length wanted, not the length written, so a cut entry pushes it to
        // `capacity` or beyond and ends the loop. With capacity 16 and "crate", the first entry
        // takes 9, the second wants 11 more, `used` becomes 20, and the text stays "crate.gfx,
        // crat", terminated.
        used += static_cast<size_t>(n);
    }
}

KeywordList registryClassKeywords(int category) {
    switch (category) {
        case CATEGORY_NEW:
            return keywordList(newKeywords);
        case CATEGORY_DELETE:
            return keywordList(deleteKeywords);
        case CATEGORY_STATUS:
            return keywordList(statusKeywords);
        default:
            return {nullptr, 0};
    }
}

int createElement(Engine& e, const char* className, float a, float b, int32_t& out) {
    out = -1;
    int k = matchKeyword(className, newKeywords);
    if (k < 0) return 1;
    const ElementClass* c = elementClass(newCategories[k]);
    // A known class without a row or without a `create` leaves `out` at -1 but still counts as
    // handled, so 0 is returned.
    if (c && c->create) out = c->create(e, a, b);
    return 0;
}

// `out` says that the class name was recognised, not that something was removed: deleting an empty
// slot also gives 1. An unknown name gives 0 in `out` and returns 1.
int deleteElement(Engine& e, const char* className, float a, int32_t& out) {
    out = 1;
    int k = matchKeyword(className, deleteKeywords);
    if (k < 0) {
        out = 0;
        return 1;
    }
    if (k == D_ALL) {
        removeAllElements(e);
    } else if (const ElementClass* c = elementClass(deleteCategories[k])) {
        // The fraction is dropped, so 2.9 addresses slot 2. The number is not checked here; the
        // row's `remove` has to cope with a slot that holds nothing.
        c->remove(e, truncToInt(a));
    }
    return 0;
}

int queryStatus(Engine& e, const char* query, float value, int32_t& out) {
    out = 0;
    int32_t v = truncToInt(value);
    int k = matchKeyword(query, statusKeywords);
    if (k < 0) return 1;
    // Class keywords end here with the active flag; the switch below sees only keywords that have
    // no category.
    if (statusCategories[k] != noCategory) {
        const ElementClass* c = elementClass(statusCategories[k]);
        out = c && c->active(e, v) ? 1 : 0;
        return 0;
    }
    // Null for a slot without an object, which is why the object cases test `o`. The camera, key
    // and selection cases do not use it.
    const cObject* o = slotsOf(e.objects, e.objectCount).at(v);
    switch (k) {
        case S_OBJPX:
        case S_OBJPY:
        case S_OBJPZ:
            // "cObjPY" is one past S_OBJPX and so reads position[1]; a stored 3.7 is reported as
            // 3.
            out = o ? truncToInt(o->position[k - S_OBJPX]) : 0;
            break;
        case S_OBJRX:
        case S_OBJRY:
        case S_OBJRZ:
            out = o ? truncToInt(o->rotation[k - S_OBJRX]) : 0;
            break;
        case S_CAMPX:
        case S_CAMPY:
        case S_CAMPZ:
            out = truncToInt(e.cameraPos[k - S_CAMPX]);
            break;
        case S_CAMRX:
        case S_CAMRY:
        case S_CAMRZ:
            out = truncToInt(e.cameraRot[k - S_CAMRX]);
            break;
        case S_KEYSTATE:
            // Compares for equality: the script passes a state and learns whether it is the
            // current one, not what the current one is.
            out = v == e.inputState ? 1 : 0;
            break;
        case S_SELECTION:
            out = pickObject(e);
            break;
        default:
            break;
    }
    return 0;
}

// Safe to call with no runner, and a second call does nothing because the engine's pointer is
// cleared.
void removeScriptRunner(Engine& e) {
    ScriptRunner* runner = e.scriptRunner;
    if (!runner) return;
    runner->active = false;
    e.scriptRunner = nullptr;
    // The run is handed to `retire` rather than freed here, as its thread may still be using it.
    // This has to precede the delete, which takes away the runner holding both pointers.
    if (runner->run && runner->retire) runner->retire(runner->run);
    delete runner;
}

// The script runner goes first, before the elements; the classes then follow in table order, and
// the font and cube map come last.
int removeAllElements(Engine& e) {
    removeScriptRunner(e);
    int classCount = 0;
    const ElementClass* classes = elementClasses(&classCount);
    for (int i = 0; i < classCount; ++i) classes[i].removeAll(e);
    // The loop reaches only classes that have a row; this zeroes the listed counts regardless of
    // the table.
    e.objectCount = e.shadowCount = e.csgCount = e.lightCount = e.flareCount = 0;
    e.waterCount = e.fluidCount = e.texViewCount = e.particleCount = 0;
    e.deformCount = e.framerCount = 0;
    freeFont(e);
    // Slot 0 means that there is no cube map. Resetting the slot afterwards keeps a second call
    // from deleting whatever texture has taken it since.
    if (e.cubeMapSlot != 0) deleteTexture(e, e.cubeMapSlot);
    e.cubeMapSlot = 0;
    return 1;
}
