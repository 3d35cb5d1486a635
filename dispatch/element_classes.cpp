// The table of element classes; see element_classes.h.
//
// A class joins the engine with one row here. Slot classes get their
// lookups from the templates below, so a row names only what is the class's
// own: how it is created, removed and commanded.
#include "dispatch/element_classes.h"

#include "core/numbers.h"
#include "core/slots.h"
#include "elements/flare.h"
#include "elements/light.h"
#include "elements/particle.h"
#include "engine/engine.h"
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

int runObject(Engine& e, int32_t slot, const Command& c, int32_t& out) {
    return runObjectCommand(e, *e.objects[slot], c, out);
}

int32_t newLight(Engine& e, float objectIndex, float) { return createLight(e, truncToInt(objectIndex)); }

int runLight(Engine& e, int32_t slot, const Command& c, int32_t& out) {
    return runLightCommand(e, *e.lights[slot], c, out);
}

int32_t newParticleSystem(Engine& e, float objectIndex, float) {
    return createParticleSystem(e, truncToInt(objectIndex));
}

int runParticleSystem(Engine& e, int32_t slot, const Command& c, int32_t& out) {
    return runParticleCommand(e, *e.particleSystems[slot], c, out);
}

int32_t newFlare(Engine& e, float objectIndex, float) { return createFlare(e, truncToInt(objectIndex)); }

int runFlare(Engine& e, int32_t slot, const Command& c, int32_t& out) {
    return runFlareCommand(e, *e.flares[slot], c, out);
}

// In the order in which removing everything removes the classes.
const ElementClass classes[] = {
    {CATEGORY_FLARE, slotExists<&Engine::flares, &Engine::flareCount>, newFlare, deleteFlare,
     removeEverySlot<&Engine::flares, &Engine::flareCount, deleteFlare>,
     slotActive<&Engine::flares, &Engine::flareCount>, runFlare},
    {CATEGORY_PARTICLE, slotExists<&Engine::particleSystems, &Engine::particleCount>, newParticleSystem,
     deleteParticleSystem,
     removeEverySlot<&Engine::particleSystems, &Engine::particleCount, deleteParticleSystem>,
     slotActive<&Engine::particleSystems, &Engine::particleCount>, runParticleSystem},
    {CATEGORY_OBJECT, slotExists<&Engine::objects, &Engine::objectCount>, nullptr, deleteObject,
     removeEverySlot<&Engine::objects, &Engine::objectCount, deleteObject>,
     slotActive<&Engine::objects, &Engine::objectCount>, runObject},
    {CATEGORY_LIGHT, slotExists<&Engine::lights, &Engine::lightCount>, newLight, deleteLight,
     removeEverySlot<&Engine::lights, &Engine::lightCount, deleteLight>,
     slotActive<&Engine::lights, &Engine::lightCount>, runLight},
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
