// Category selection, the element guard and keyword matching, without a context.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "core/engine.h"
#include "dispatch/registry.h"
#include "engine/command_entry.h"
#include "models/object.h"
#include "script/command.h"
#include "tests/dispatch/run_command.h"

namespace {

using Result = CommandResult;

// One engine serves all the rows, so each case sees the slots as set up here. A name that matches
// no keyword gives code 1 only where the addressed element exists; an absent element gives code 0
// before its name matters.
TEST(Dispatcher, CategoriesGuardsAndKeywords) {
    auto e = std::make_unique<Engine>();
    createObject(*e, "a");  // slot 0
    createObject(*e, "b");  // slot 1
    // Slot 1 has been used and emptied again, unlike slot 5, which never held an object; commands
    // to either must give code 0.
    deleteObject(*e, 1);
    struct Case {
        const char* what;
        uint8_t category;
        const char* name;
        // The slot as a script number, with its fraction cut towards zero: -0.5 reaches slot 0 and
        // 3.9 slot 3. For a scene command it is the first value instead, as the 30 of the first
        // row.
        float index;
        int code;
        // Stays 0 unless the statement has an answer: deleting the empty slot 7 still gives 1, and
        // a failed "new" gives -1, since 0 is a valid slot.
        int32_t out;
    } cases[] = {
        {"scene keyword inside a longer name", CATEGORY_SCENE, "xxwantfpsyy", 30, 0, 0},
        {"scene name without keyword", CATEGORY_SCENE, "dance", 0, 1, 0},
        {"empty object slot ignores any name", CATEGORY_OBJECT, "dance", 1, 0, 0},
        {"slot 5 never used", CATEGORY_OBJECT, "active", 5, 0, 0},
        {"slot below the array", CATEGORY_OBJECT, "dance", -3, 0, 0},
        {"slot past the array", CATEGORY_OBJECT, "dance", 999, 0, 0},
        {"huge slot", CATEGORY_OBJECT, "dance", 1e20f, 0, 0},
        {"-0.5 addresses slot 0, which is used", CATEGORY_OBJECT, "dance", -0.5f, 1, 0},
        {"3.9 addresses slot 3", CATEGORY_OBJECT, "dance", 3.9f, 0, 0},
        {"light 8 is outside the eight lights", CATEGORY_LIGHT, "dance", 8, 0, 0},
        {"absent bloom", CATEGORY_BLOOM, "dance", 0, 0, 0},
        {"absent sky box", CATEGORY_SKYBOX, "dance", 0, 0, 0},
        {"category without a table", 17, "anything", 0, 0, 0},
        {"category 49", 49, "anything", 0, 0, 0},
        {"category 200", 200, "anything", 0, 0, 0},
        {"status of a camera field", CATEGORY_STATUS, "cCamPZ", 0, 0, 0},
        {"status keyword misspelt", CATEGORY_STATUS, "cTexgfx", 0, 1, 0},
        {"delete of an empty slot", CATEGORY_DELETE, "cObject", 7, 0, 1},
        {"new of no class", CATEGORY_NEW, "cNothing", 0, 1, -1},
        {"load of no file", CATEGORY_LOAD, "nosuchfile", 0, 1, 0},
    };
    for (const Case& c : cases) {
        Result r = runNamed(*e, c.category, c.name, c.index);
        EXPECT_EQ(r.code, c.code) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
    }
    // Set by the first row through the keyword wantfps inside "xxwantfpsyy"; no later row may
    // change it.
    EXPECT_EQ(e->wantFps, 30);
    removeAllElements(*e);
}

TEST(Dispatcher, StatusResultsComeBackInOut) {
    auto e = std::make_unique<Engine>();
    int slot = createObject(*e, "a");
    e->objects[slot]->active = true;
    e->objects[slot]->position[1] = 12.7f;
    EXPECT_EQ(runNamed(*e, CATEGORY_STATUS, "cObject", static_cast<float>(slot)).out, 1);
    // The coordinate 12.7 comes back cut to 12, where rounding would give 13.
    EXPECT_EQ(runNamed(*e, CATEGORY_STATUS, "cObjPY", static_cast<float>(slot)).out, 12);
    EXPECT_EQ(runNamed(*e, CATEGORY_DELETE, "cObject", static_cast<float>(slot)).out, 1);
    // An emptied slot reads 0, the same answer as an inactive object.
    EXPECT_EQ(runNamed(*e, CATEGORY_STATUS, "cObject", static_cast<float>(slot)).out, 0);
}

}  // namespace
