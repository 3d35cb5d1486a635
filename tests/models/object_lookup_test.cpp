// Looking up an element's target object, surface and vertex by number.
#include "models/object_lookup.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/engine.h"
#include "tests/models/mesh_builder.h"

namespace {

// Asks for vertices by object, surface and vertex number and expects a pointer into the surface's
// own array, or null when a number is out of range or the slot is empty.
TEST(ObjectLookup, EveryNumberIsCheckedBeforeUse) {
    auto e = std::make_unique<Engine>();
    ObjectPtr o = quad();  // one surface of four vertices
    e->objects[3] = o.get();
    // Slot 3 is the last one in range; slot 2 is in range too but holds no object.
    e->objectCount = 4;
    struct Case {
        int32_t object, surface, vertex;
        bool found;
    } cases[] = {
        {3, 0, 0, true},   {3, 0, 3, true},    {3, 0, 4, false},         {3, 0, -1, false},
        {3, 1, 0, false},  {3, -1, 0, false},  {2, 0, 0, false},         {4, 0, 0, false},
        {-1, 0, 0, false}, {999, 0, 0, false}, {INT32_MIN, 0, 0, false},
    };
    for (const Case& c : cases) {
        float* v = vertexAt(*e, c.object, c.surface, c.vertex);
        EXPECT_EQ(v != nullptr, c.found) << c.object << " " << c.surface << " " << c.vertex;
        if (v) {
            EXPECT_EQ(v, o->surfaces[0].vertices + 3 * c.vertex);
        }
    }
    // Being declared after e, o is destroyed first, so the slot is cleared while the object still
    // lives.
    e->objects[3] = nullptr;
}

}  // namespace
