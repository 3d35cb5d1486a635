// The light-map baker element; see radio.h.
#include "lightmaps/radio.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <new>

#include "core/command_args.h"
#include "core/engine.h"
#include "core/keywords.h"
#include "core/slots.h"
#include "lightmaps/bake.h"
#include "lightmaps/lightmap_output.h"
#include "lightmaps/lightmap_textures.h"
#include "models/object.h"
#include "models/object_lookup.h"
#include "platform/platform.h"
#include "resources/texture_bank.h"
#include "script/command.h"
#include "view/camera.h"

namespace {

// In test order: the first keyword found in the name decides.
// clang-format off
#define RADIO_KEYWORDS(X)                                                                       \
    X(R_CALC, "calc", 0, 0) X(R_LITPOWER, "litpower", 1, 1) X(R_LMSIZE, "lmsize", 1, 1)         \
    X(R_SCRSIZE, "scrsize", 1, 1) X(R_LMANGLE, "lmangle", 1, 1) X(R_LMOANGLE, "lmoangle", 2, 2) \
    X(R_POLYDIV, "polydiv", 1, 1) X(R_POLYODIV, "polyodiv", 2, 2)                               \
    X(R_DARKLEVEL, "darklevel", 1, 1) X(R_LOWSHADOW, "lowshadow", 1, 1)                         \
    X(R_SAVEMODE, "savemode", 1, 1) X(R_TEXRESET, "texreset", 0, 0)
// clang-format on
COMMAND_TABLE(RadioKeyword, radioKeywords, RADIO_KEYWORDS);

// The engine switches a baker saves at creation and gives back at its end.
bool Engine::*const savedSwitches[6] = {&Engine::bumpMaps, &Engine::lightMaps,      &Engine::multisample,
                                        &Engine::envMaps,  &Engine::stencilEffects, &Engine::normalMaps};

// The full-view quad of the weighting overlay, wound clockwise.
GLuint compileOverlayQuad() {
    GLuint list = glGenLists(1);
    // 0 means no list could be had; destroyRadio then has nothing to delete.
    if (list == 0) return 0;
    glNewList(list, GL_COMPILE);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glEnd();
    glEndList();
    return list;
}

// Saves the engine state that destroyRadio later puts back, so the two must be kept in step: a
// switch added to savedSwitches also needs room in savedFlags and a higher count in both loops.
void constructRadio(Engine& e, cRadio& r) {
    r.lock = platformCreateMutex();
    r.engine = &e;
    for (int i = 0; i < 6; ++i) r.savedFlags[i] = e.*savedSwitches[i];
    std::memcpy(r.savedCameraPos, e.cameraPos, sizeof r.savedCameraPos);
    std::memcpy(r.savedCameraRot, e.cameraRot, sizeof r.savedCameraRot);
    // Reaches only objects that exist now; applyBakerDefaults supplies the values for others.
    slotsOf(e.objects, e.objectCount).each([](cObject& o) {
        o.lmAngle = 120;
        o.polyDiv = 1;
    });
    glDisable(GL_LIGHTING);
    // A "lambert" the scene loaded itself stays the scene's.
    r.ownsLambert = findTexture(e, "lambert") < 0;
    // The ownership test has to come before this load, because afterwards the name would be found
    // whoever loaded it. destroyRadio deletes the texture only when the baker owns it.
    r.lambertTexture = static_cast<int16_t>(loadTexture(e, "lambert", GL_REPEAT));
    if (r.lambertTexture != 0) r.quadList = compileOverlayQuad();
}

// Runs while e.radio still points to this baker, and leaves the cRadio itself for deleteRadio to
// free.
void destroyRadio(Engine& e, cRadio& r) {
    platformLock(r.lock);
    if (r.lambertTexture != 0 && r.ownsLambert) deleteTexture(e, r.lambertTexture);
    if (r.quadList != 0) glDeleteLists(r.quadList, 1);
    r.lambertTexture = 0;
    r.quadList = 0;
    delete[] r.readBuffer;
    r.readBuffer = nullptr;
    // Needs the records and pixel buffers intact, so it comes before the caller frees the baker.
    storeLightMaps(e, r);
    for (int i = 0; i < 6; ++i) e.*savedSwitches[i] = r.savedFlags[i];
    std::memcpy(e.cameraPos, r.savedCameraPos, sizeof e.cameraPos);
    std::memcpy(e.cameraRot, r.savedCameraRot, sizeof e.cameraRot);
    // Tests the switch just restored by the loop above, so it must stay after it. Projection and
    // viewport are likewise set anew from the engine's own values.
    if (e.multisample) glEnable(GL_MULTISAMPLE);
    applyProjection(e, e.nearClip, e.farClip, e.fov);
    glViewport(0, 0, e.windowWidth, e.windowHeight);
    platformUnlock(r.lock);
    // The mutex is unlocked first, as it must not be destroyed while held.
    platformDestroyMutex(r.lock);
    r.lock = nullptr;
}

}  // namespace

int32_t createRadio(Engine& e) {
    // The old baker goes first so that its saved switches and camera are back in the engine before
    // the new one saves them; otherwise the new baker would keep the values of a bake as the
    // originals. If the allocation below then fails, no baker is left and 0 is returned.
    deleteRadio(e);
    auto* r = new (std::nothrow) cRadio;
    if (!r) return 0;
    constructRadio(e, *r);
    e.radio = r;
    return 1;
}

void deleteRadio(Engine& e) {
    cRadio* r = e.radio;
    if (!r) return;
    destroyRadio(e, *r);
    e.radio = nullptr;
    delete r;
}

// Without a baker the values are 120 and 1, the same that constructRadio gives to the objects it
// finds.
void applyBakerDefaults(const Engine& e, cObject& o) {
    o.lmAngle = e.radio ? e.radio->defaultLmAngle : 120;
    o.polyDiv = e.radio ? e.radio->defaultPolyDiv : 1;
}

// Returns 0 for a known keyword, even if the command had no effect, and 1 for an unknown one; out
// is 0 either way.
int runRadioCommand(Engine& e, cRadio& r, const Command& c, int32_t& out) {
    out = 0;
    const CommandArgs p = sceneArgs(c);
    switch (matchKeyword(c.name, radioKeywords)) {
        case R_CALC:
            bakeLightMaps(e, r);
            break;
        case R_LITPOWER:
            r.litPower = p.f(0);
            break;
        case R_LMSIZE:
            // Held to 16..2048, so 4000 becomes 2048 and 0 becomes 16.
            r.lmSize = clampMapSize(p.i(0));
            break;
        case R_SCRSIZE:
            r.scrSize = clampMapSize(p.i(0));
            break;
        case R_LMANGLE:
            r.defaultLmAngle = p.i(0);
            // Overwrites angles set earlier for single objects, so a command for one object has to
            // follow this one.
            slotsOf(e.objects, e.objectCount).each([&](cObject& o) { o.lmAngle = r.defaultLmAngle; });
            break;
        case R_LMOANGLE:
            // An index without an object is passed over silently, and the command still counts as
            // handled.
            if (cObject* o = objectAt(e, p.i(0))) o->lmAngle = p.i(1);
            break;
        case R_POLYDIV:
            // Clamped before it is stored, so 9 becomes 4 both in the default and in each object.
            r.defaultPolyDiv = clampPolyDiv(p.i(0));
            slotsOf(e.objects, e.objectCount).each([&](cObject& o) { o.polyDiv = r.defaultPolyDiv; });
            break;
        case R_POLYODIV:
            if (cObject* o = objectAt(e, p.i(0))) o->polyDiv = clampPolyDiv(p.i(1));
            break;
        case R_DARKLEVEL:
        // Both keywords set the same field, so the later command wins.
        case R_LOWSHADOW:
            r.darkLevel = p.i(0);
            break;
        case R_SAVEMODE:
            r.saveMode = p.on(0);
            break;
        case R_TEXRESET:
            // Takes away the maps and records but leaves the baker's settings, so a later calc
            // bakes with the same sizes and power.
            removeAllLightMaps(e, r);
            break;
        default:
            return 1;
    }
    return 0;
}

KeywordList radioCommandKeywords() { return keywordList(radioKeywords, radioKeywordsValues); }
