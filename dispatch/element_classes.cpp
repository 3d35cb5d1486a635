// The table of element classes; see element_classes.h.
//
// A class joins the engine with one row here. Slot classes get their
// lookups from the templates below, so a row names only what is the class's
// own: how it is created, removed and commanded.
#include "dispatch/element_classes.h"

#include "core/engine.h"
#include "core/numbers.h"
#include "core/slots.h"
#include "effects/bloom.h"
#include "effects/blur.h"
#include "effects/csg.h"
#include "effects/glow.h"
#include "effects/shadow.h"
#include "elements/deform.h"
#include "elements/flare.h"
#include "elements/fluid.h"
#include "elements/framer.h"
#include "elements/light.h"
#include "elements/particle.h"
#include "elements/skybox.h"
#include "elements/texgfx.h"
#include "elements/water.h"
#include "lightmaps/radio.h"
#include "models/object.h"
#include "models/object_commands.h"
#include "script/command.h"

namespace {

// Lookups of a slot class whose array and count are Engine members.
template <auto Array, auto Count>
bool slotExists(const Engine& e, int32_t slot) {
    return slotsOf(e.*Array, e.*Count).at(slot) != nullptr;
}
template <auto Array, auto Count>
bool slotActive(const Engine& e, int32_t slot) {
    auto* element = slotsOf(e.*Array, e.*Count).at(slot);
    return element && element->active;
}
template <auto Array, auto Count, void (*Remove)(Engine&, int32_t)>
void removeEverySlot(Engine& e) {
    for (int slot = 0; slot < static_cast<int>(sizeof(e.*Array) / sizeof((e.*Array)[0])); ++slot)
        Remove(e, slot);
    e.*Count = 0;
}

// "new" of a slot class whose one argument is an index (object or target).
template <int (*Create)(Engine&, int32_t)>
int32_t createWithIndex(Engine& e, float index, float) {
    return Create(e, truncToInt(index));
}

// A command for the existing element in `slot` of a slot class.
template <auto Array, typename Element, int (*Run)(Engine&, Element&, const Command&, int32_t&)>
int runInSlot(Engine& e, int32_t slot, const Command& c, int32_t& out) {
    return Run(e, *(e.*Array)[slot], c, out);
}

// "new" of a slot class made from both values (shadows, CSG elements).
template <int (*Create)(Engine&, int32_t, int32_t)>
int32_t createWithTwo(Engine& e, float a, float b) {
    return Create(e, truncToInt(a), truncToInt(b));
}

// "delete" of an object: CSG elements that use it let go of it at once, so
// that their other object is drawn normally from the next frame on.
void removeObject(Engine& e, int32_t slot) {
    deleteObject(e, slot);
    forgetCsgObject(e, slot);
}

// The sky box: a single class, so the slot of its lookups is ignored.
bool skyboxExists(const Engine& e, int32_t) { return e.skybox != nullptr; }
bool skyboxActive(const Engine& e, int32_t) { return e.skybox && e.skybox->active; }
int32_t newSkybox(Engine& e, float, float) { return createSkybox(e); }
void removeSkybox(Engine& e, int32_t) { deleteSkybox(e); }
int runSkybox(Engine& e, int32_t, const Command& c, int32_t& out) {
    return runSkyboxCommand(e, *e.skybox, c, out);
}

// The full-screen effects and the light-map baker: single classes like the
// sky box, so the slot of their lookups is ignored.
template <auto Member>
bool singleExists(const Engine& e, int32_t) {
    return e.*Member != nullptr;
}
template <auto Member>
bool singleActive(const Engine& e, int32_t) {
    return e.*Member && (e.*Member)->active;
}
template <int (*Create)(Engine&)>
int32_t createSingle(Engine& e, float, float) {
    return Create(e);
}
template <void (*Delete)(Engine&)>
void removeSingle(Engine& e, int32_t) {
    Delete(e);
}
template <auto Member, typename Element, int (*Run)(Engine&, Element&, const Command&, int32_t&)>
int runSingle(Engine& e, int32_t, const Command& c, int32_t& out) {
    return Run(e, *(e.*Member), c, out);
}

// In the order in which removing everything removes the classes: the single
// classes first, then the slot classes.
const ElementClass classes[] = {
    {CATEGORY_SKYBOX, skyboxExists, newSkybox, removeSkybox, deleteSkybox, skyboxActive, runSkybox,
     skyboxCommandKeywords},
    {CATEGORY_BLUR, singleExists<&Engine::blur>, createSingle<createBlur>, removeSingle<deleteBlur>,
     deleteBlur, singleActive<&Engine::blur>, runSingle<&Engine::blur, cBlur, runBlurCommand>,
     blurCommandKeywords},
    {CATEGORY_GLOW, singleExists<&Engine::glow>, createSingle<createGlow>, removeSingle<deleteGlow>,
     deleteGlow, singleActive<&Engine::glow>, runSingle<&Engine::glow, cGlow, runGlowCommand>,
     glowCommandKeywords},
    {CATEGORY_BLOOM, singleExists<&Engine::bloom>, createSingle<createBloom>, removeSingle<deleteBloom>,
     deleteBloom, singleActive<&Engine::bloom>, runSingle<&Engine::bloom, cBloom, runBloomCommand>,
     bloomCommandKeywords},
    // Before the objects: destroying the baker re-saves the lit models.
    {CATEGORY_RADIO, singleExists<&Engine::radio>, createSingle<createRadio>, removeSingle<deleteRadio>,
     deleteRadio, singleExists<&Engine::radio>, runSingle<&Engine::radio, cRadio, runRadioCommand>,
     radioCommandKeywords},
    {CATEGORY_TEXGFX, slotExists<&Engine::texViews, &Engine::texViewCount>, createWithIndex<createTexView>,
     deleteTexView, removeEverySlot<&Engine::texViews, &Engine::texViewCount, deleteTexView>,
     slotActive<&Engine::texViews, &Engine::texViewCount>,
     runInSlot<&Engine::texViews, cTexgfx, runTexViewCommand>, texViewCommandKeywords},
    {CATEGORY_FLARE, slotExists<&Engine::flares, &Engine::flareCount>, createWithIndex<createFlare>,
     deleteFlare, removeEverySlot<&Engine::flares, &Engine::flareCount, deleteFlare>,
     slotActive<&Engine::flares, &Engine::flareCount>, runInSlot<&Engine::flares, cFlare, runFlareCommand>,
     flareCommandKeywords},
    {CATEGORY_PARTICLE, slotExists<&Engine::particleSystems, &Engine::particleCount>,
     createWithIndex<createParticleSystem>, deleteParticleSystem,
     removeEverySlot<&Engine::particleSystems, &Engine::particleCount, deleteParticleSystem>,
     slotActive<&Engine::particleSystems, &Engine::particleCount>,
     runInSlot<&Engine::particleSystems, cParticle, runParticleCommand>, particleCommandKeywords},
    {CATEGORY_DEFORM, slotExists<&Engine::deforms, &Engine::deformCount>, createWithIndex<createDeform>,
     deleteDeform, removeEverySlot<&Engine::deforms, &Engine::deformCount, deleteDeform>,
     slotActive<&Engine::deforms, &Engine::deformCount>,
     runInSlot<&Engine::deforms, cDeform, runDeformCommand>, deformCommandKeywords},
    {CATEGORY_WATER, slotExists<&Engine::waters, &Engine::waterCount>, createWithIndex<createWater>,
     deleteWater, removeEverySlot<&Engine::waters, &Engine::waterCount, deleteWater>,
     slotActive<&Engine::waters, &Engine::waterCount>, runInSlot<&Engine::waters, cWater, runWaterCommand>,
     waterCommandKeywords},
    {CATEGORY_FLUIDE, slotExists<&Engine::fluids, &Engine::fluidCount>, createWithIndex<createFluid>,
     deleteFluid, removeEverySlot<&Engine::fluids, &Engine::fluidCount, deleteFluid>,
     slotActive<&Engine::fluids, &Engine::fluidCount>, runInSlot<&Engine::fluids, cFluide, runFluidCommand>,
     fluidCommandKeywords},
    {CATEGORY_SHADOW, slotExists<&Engine::shadows, &Engine::shadowCount>, createWithTwo<createShadow>,
     deleteShadow, removeEverySlot<&Engine::shadows, &Engine::shadowCount, deleteShadow>,
     slotActive<&Engine::shadows, &Engine::shadowCount>,
     runInSlot<&Engine::shadows, cShadow, runShadowCommand>, shadowCommandKeywords},
    {CATEGORY_CSG, slotExists<&Engine::csgElements, &Engine::csgCount>, createWithTwo<createCsg>, deleteCsg,
     removeEverySlot<&Engine::csgElements, &Engine::csgCount, deleteCsg>,
     slotActive<&Engine::csgElements, &Engine::csgCount>,
     runInSlot<&Engine::csgElements, cCSG, runCsgCommand>, csgCommandKeywords},
    {CATEGORY_OBJECT, slotExists<&Engine::objects, &Engine::objectCount>, nullptr, removeObject,
     removeEverySlot<&Engine::objects, &Engine::objectCount, deleteObject>,
     slotActive<&Engine::objects, &Engine::objectCount>,
     runInSlot<&Engine::objects, cObject, runObjectCommand>, objectCommandKeywords},
    {CATEGORY_FRAMER, slotExists<&Engine::framers, &Engine::framerCount>, createWithIndex<createFramer>,
     deleteFramer, removeEverySlot<&Engine::framers, &Engine::framerCount, deleteFramer>,
     slotActive<&Engine::framers, &Engine::framerCount>,
     runInSlot<&Engine::framers, cFramer, runFramerCommand>, framerCommandKeywords},
    {CATEGORY_LIGHT, slotExists<&Engine::lights, &Engine::lightCount>, createWithIndex<createLight>,
     deleteLight, removeEverySlot<&Engine::lights, &Engine::lightCount, deleteLight>,
     slotActive<&Engine::lights, &Engine::lightCount>, runInSlot<&Engine::lights, cLight, runLightCommand>,
     lightCommandKeywords},
};

}  // namespace

const ElementClass* elementClass(int category) {
    for (const ElementClass& k : classes)
        if (k.category == category) return &k;
    return nullptr;
}

const ElementClass* elementClasses(int* count) {
    *count = static_cast<int>(sizeof classes / sizeof classes[0]);
    return classes;
}
