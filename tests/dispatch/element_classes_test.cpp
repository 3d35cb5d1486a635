// The table of element classes, through the dispatcher: every class with a
// row answers "new", "status" and "delete" and its own commands; a class
// without an element reads as empty.
#include "dispatch/element_classes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "core/engine.h"
#include "dispatch/registry.h"
#include "elements/light.h"
#include "models/object.h"
#include "script/command.h"
#include "tests/dispatch/run_command.h"

namespace {

using Result = CommandResult;

// The script's names of each class that has a row.
struct ClassNames {
    uint8_t category;
    const char* newName;  // null: created by "load" only
    const char* statusName;
    const char* deleteName;
    const char* command;       // a command that switches the element on
    bool single = false;       // "new" gives 1 (0 when one exists); the slot is ignored
    bool valueInArgs = false;  // a single class whose values follow the ignored index
    // What the element needs before the command switches it on, or null.
    void (*prepare)(Engine& e) = nullptr;
};
// Objects in slots 0 and 1, and a light.
void objectsAndLight(Engine& e) {
    createObject(e, "missing");
    createObject(e, "missing");
    createLight(e, -1);
}
const ClassNames classNames[] = {
    {CATEGORY_OBJECT, nullptr, "cObject", "cObject", "active"},
    {CATEGORY_LIGHT, "cLight", "cLight", "cLight", "active"},
    {CATEGORY_FRAMER, "cFramer", "cFramer", "cFramer", "active"},
    {CATEGORY_DEFORM, "cDeform", "cDeform", "cDeform", "active"},
    {CATEGORY_FLARE, "cFlare", "cFlare", "cFlare", "active"},
    {CATEGORY_PARTICLE, "cParticle", "cParticle", "cParticle", "active"},
    {CATEGORY_WATER, "cWater", "cWater", "cWater", "active"},
    {CATEGORY_FLUIDE, "cFluide", "cFluide", "cFluide", "active"},
    {CATEGORY_TEXGFX, "cTexgfx", "cTextgfx", "cTexgfx", "active"},
    {CATEGORY_SKYBOX, "cSkybox", "cSkybox", "cSkybox", "active", true},
    {CATEGORY_SHADOW, "cShadow", "cShadow", "cShadow", "active", false, false, objectsAndLight},
    {CATEGORY_CSG, "cCSG", "cCSG", "cCSG", "active", false, false, objectsAndLight},
    {CATEGORY_BLOOM, "cBloom", "cBloom", "cBloom", "active", true, true},
    {CATEGORY_GLOW, "cGlow", "cGlow", "cGlow", "active", true, true},
    {CATEGORY_BLUR, "cBlur", "cBlur", "cBlur", "active", true, true},
};

TEST(ElementClasses, EveryRowHasNamesAndEveryRowAnswersThroughTheDispatcher) {
    int count = 0;
    const ElementClass* rows = elementClasses(&count);
    ASSERT_GT(count, 0);
    for (int r = 0; r < count; ++r) {
        // The baker needs a GL context and has no status keyword; its row
        // is tested with it (tests/lightmaps).
        if (rows[r].category == CATEGORY_RADIO) continue;
        const ClassNames* names = nullptr;
        for (const ClassNames& n : classNames)
            if (n.category == rows[r].category) names = &n;
        ASSERT_NE(names, nullptr) << "category " << int(rows[r].category) << " needs names in this test";
        SCOPED_TRACE(names->statusName);
        EXPECT_EQ(elementClass(rows[r].category), &rows[r]);

        auto e = std::make_unique<Engine>();
        if (names->prepare) names->prepare(*e);
        int32_t slot;
        if (names->newName) {
            Result made = runNamed(*e, CATEGORY_NEW, names->newName, 0, names->prepare ? 1 : 0);
            ASSERT_EQ(made.code, 0);
            slot = made.out;
            if (names->single) {
                EXPECT_EQ(runNamed(*e, CATEGORY_NEW, names->newName, 0, 0).out, 0) << "one exists";
                ASSERT_EQ(slot, 1);
                slot = 0;
            }
        } else {
            slot = createObject(*e, "missing");
        }
        ASSERT_EQ(slot, 0);
        EXPECT_EQ(runNamed(*e, CATEGORY_STATUS, names->statusName, slot).out, 0) << "created inactive";
        // A single class takes its first value in the index (the effects
        // ignore the index and take their values after it).
        const Result on = names->single && !names->valueInArgs
                              ? runNamed(*e, rows[r].category, names->command, 1)
                              : runNamed(*e, rows[r].category, names->command, slot, 1);
        EXPECT_EQ(on.code, 0);
        EXPECT_EQ(runNamed(*e, CATEGORY_STATUS, names->statusName, slot).out, 1);
        EXPECT_EQ(runNamed(*e, rows[r].category, "nokeyword", slot).code, 1)
            << "existing element, no keyword";
        Result removed = runNamed(*e, CATEGORY_DELETE, names->deleteName, slot);
        EXPECT_EQ(removed.code, 0);
        EXPECT_EQ(removed.out, 1);
        EXPECT_FALSE(rows[r].exists(*e, slot));
        EXPECT_EQ(runNamed(*e, CATEGORY_STATUS, names->statusName, slot).out, 0);
        EXPECT_EQ(runNamed(*e, rows[r].category, "nokeyword", slot).code, 0) << "empty slot: handled";
        EXPECT_EQ(runNamed(*e, CATEGORY_DELETE, names->deleteName, slot).out, 1) << "deleting again";
        removeAllElements(*e);
    }
}

TEST(ElementClasses, ClassesWithoutAnElementReadAsEmpty) {
    auto e = std::make_unique<Engine>();
    struct Case {
        const char* what;
        uint8_t category;
        const char* name;
        Result expected;
    } cases[] = {
        {"delete of the baker", CATEGORY_DELETE, "cRadio", {0, 1}},
        {"a command of the baker", CATEGORY_RADIO, "anything", {0, 0}},
        {"a command of a single class", CATEGORY_GLOW, "anything", {0, 0}},
        {"a command of an empty slot", CATEGORY_SHADOW, "anything", {0, 0}},
    };
    for (const Case& c : cases) {
        Result r = runNamed(*e, c.category, c.name);
        EXPECT_EQ(r.code, c.expected.code) << c.what;
        EXPECT_EQ(r.out, c.expected.out) << c.what;
    }
    EXPECT_EQ(elementClass(CATEGORY_SCENE), nullptr) << "not an element class";
}

}  // namespace
