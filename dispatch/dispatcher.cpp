// The command dispatcher; see dispatcher.h.
//
// Categories 1 to 16 are the element classes, 50 to 53 the registry
// statements (the scene commands of category 0 are the engine's own); any
// other category is handled with no effect. A command for an element class
// runs only when its element exists: for an empty slot (or a slot outside
// the array, or a class the engine does not have) it is handled with result
// 0, whatever its name.
#include "dispatch/dispatcher.h"

#include "core/numbers.h"
#include "dispatch/element_classes.h"
#include "dispatch/registry.h"
#include "script/command.h"

int dispatchCommand(Engine& e, Command& c, int32_t& out) {
    out = 0;
    uint8_t category = c.category.load(std::memory_order_relaxed);
    switch (category) {
        case CATEGORY_LOAD:
            return loadResource(e, c.name, out);
        case CATEGORY_DELETE:
            return deleteElement(e, c.name, c.index, out);
        case CATEGORY_NEW:
            return createElement(e, c.name, c.index, c.args[0], out);
        case CATEGORY_STATUS:
            return queryStatus(e, c.name, c.index, out);
        default:
            break;
    }
    const ElementClass* k = elementClass(category);
    int32_t slot = truncToInt(c.index);
    if (!k || !k->exists(e, slot)) return 0;
    return k->run(e, slot, c, out);
}
