// The command dispatcher; see dispatcher.h.
//
// Categories 1 to 16 are the element classes, 50 to 53 the registry
// statements (the scene commands of category 0 are the engine's own); any other category is handled with no effect. A
// command for a slot class or a single element runs only when its element
// exists: for an empty slot (or a slot outside the array) it is handled with
// result 0, whatever its name.
#include "dispatch/dispatcher.h"

#include "dispatch/registry.h"
#include "core/slots.h"
#include "engine/engine.h"
#include "models/object_commands.h"
#include "script/command.h"
#include "core/numbers.h"

namespace {

// Whether the element a class command addresses exists.
bool elementExists(const Engine& e, uint8_t category, float index) {
    int32_t slot = truncToInt(index);
    switch (category) {
    case CATEGORY_OBJECT: return slotElement(e.objects, slot);
    case CATEGORY_TEXGFX: return slotElement(e.texViews, slot);
    case CATEGORY_WATER: return slotElement(e.waters, slot);
    case CATEGORY_PARTICLE: return slotElement(e.particleSystems, slot);
    case CATEGORY_FLARE: return slotElement(e.flares, slot);
    case CATEGORY_LIGHT: return slotElement(e.lights, slot);
    case CATEGORY_SKYBOX: return e.skybox;
    case CATEGORY_FRAMER: return slotElement(e.framers, slot);
    case CATEGORY_DEFORM: return slotElement(e.deforms, slot);
    case CATEGORY_RADIO: return e.radio;
    case CATEGORY_BLOOM: return e.bloom;
    case CATEGORY_BLUR: return e.blur;
    case CATEGORY_SHADOW: return slotElement(e.shadows, slot);
    case CATEGORY_CSG: return slotElement(e.csgElements, slot);
    case CATEGORY_FLUIDE: return slotElement(e.fluids, slot);
    case CATEGORY_GLOW: return e.glow;
    default: return false;
    }
}

}  // namespace

int dispatchCommand(Engine& e, Command& c, int32_t& out) {
    out = 0;
    uint8_t category = c.category.load(std::memory_order_relaxed);
    switch (category) {
    case CATEGORY_LOAD: return loadResource(e, c.name, out);
    case CATEGORY_DELETE: return deleteElement(e, c.name, c.index, out);
    case CATEGORY_NEW: return createElement(e, c.name, c.index, c.args[0], out);
    case CATEGORY_STATUS: return queryStatus(e, c.name, c.index, out);
    default: break;
    }
    if (category > CATEGORY_GLOW || !elementExists(e, category, c.index)) return 0;
    if (category == CATEGORY_OBJECT) return runObjectCommand(e, *e.objects[truncToInt(c.index)], c, out);
    // An existing element whose class has no command table yet: nothing in
    // the name can be recognised.
    return 1;
}
