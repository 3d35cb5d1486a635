// The registry statements on the slot arrays, without a context.
#include "dispatch/registry.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/engine.h"
#include "models/object.h"

namespace {

// Tests the registry functions directly on an Engine's slot arrays. Each test gets a fresh engine,
// creates objects by name, changes or deletes them, then reads back both the answers and the
// arrays. The return code says whether a keyword was recognised, while the out parameter carries
// the result, so the two helpers check the code and hand back the result. Teardown empties the
// engine before the next test replaces it.
class Registry : public ::testing::Test {
protected:
    void SetUp() override { e = std::make_unique<Engine>(); }
    void TearDown() override { removeAllElements(*e); }
    int32_t status(const char* query, float v) {
        // A value that none of the tests expects, so a call that reports success without writing
        // its result fails the comparison.
        int32_t out = -99;
        EXPECT_EQ(queryStatus(*e, query, v, out), 0) << query;
        return out;
    }
    int32_t remove(const char* name, float slot) {
        int32_t out = -99;
        EXPECT_EQ(deleteElement(*e, name, slot, out), 0) << name;
        return out;
    }
    std::unique_ptr<Engine> e;
};

TEST_F(Registry, ObjectSlotsAreReusedLowestFirst) {
    EXPECT_EQ(createObject(*e, "a"), 0);
    EXPECT_EQ(createObject(*e, "b"), 1);
    EXPECT_EQ(createObject(*e, "c"), 2);
    EXPECT_EQ(remove("cObject", 1), 1);
    // The count is one past the highest slot in use, not the number of objects: slots 0 and 2 are
    // filled here, which gives 3.
    EXPECT_EQ(e->objectCount, 3);
    EXPECT_EQ(createObject(*e, "d"), 1);
    EXPECT_STREQ(e->objects[1]->modelName, "d");
    EXPECT_EQ(e->objectCount, 3);
    remove("cObject", 2);
    // With slot 2 gone the highest slot in use is 1, so the count falls from 3 to 2.
    EXPECT_EQ(e->objectCount, 2);
    remove("cObject", 0);
    remove("cObject", 1);
    EXPECT_EQ(e->objectCount, 2) << "the count stays when no slot is in use";
    EXPECT_EQ(removeAllElements(*e), 1);
    EXPECT_EQ(e->objectCount, 0);
}

TEST_F(Registry, FullObjectArrayGivesMinusOne) {
    for (int i = 0; i < objectCapacity; ++i) ASSERT_EQ(createObject(*e, "x"), i);
    EXPECT_EQ(createObject(*e, "x"), -1);
    EXPECT_EQ(e->objectCount, objectCapacity);
}

TEST_F(Registry, DeleteAlwaysAnswersOne) {
    createObject(*e, "a");
    // Only slot 0 is filled, so the first four values name no object and still answer 1. The last
    // one loses its fraction towards zero and empties slot 0.
    for (float slot : {5.0f, -1.0f, 999.0f, 1e9f, -0.5f}) EXPECT_EQ(remove("cObject", slot), 1) << slot;
    EXPECT_EQ(e->objects[0], nullptr) << "-0.5 addresses slot 0";
    int32_t out = 0;
    // Called without the helper, which would fail on the code 1 expected here.
    EXPECT_EQ(deleteElement(*e, "cRad", 0, out), 1) << "cRad is no delete keyword";
    EXPECT_EQ(remove("cRadio", 0), 1);
}

TEST_F(Registry, AnyNameWithAllRemovesEverything) {
    createObject(*e, "a");
    createObject(*e, "b");
    // Keywords are found inside the name: "wall" contains "all", so both objects go although slot
    // 0 is given.
    EXPECT_EQ(remove("wall", 0), 1);
    EXPECT_EQ(e->objects[0], nullptr);
    EXPECT_EQ(e->objects[1], nullptr);
    EXPECT_EQ(e->objectCount, 0);
}

TEST_F(Registry, StatusOfObjectsAndCamera) {
    int slot = createObject(*e, "a");
    e->objects[slot]->position[0] = 7.9f;
    e->objects[slot]->position[2] = -3.5f;
    e->objects[slot]->rotation[1] = -45.2f;
    EXPECT_EQ(status("cObject", slot), 0);
    e->objects[slot]->active = true;
    EXPECT_EQ(status("cObject", slot), 1);
    // Results are cut towards zero, not rounded down: 7.9 gives 7, -3.5 gives -3 and -45.2 gives
    // -45.
    EXPECT_EQ(status("cObjPX", slot), 7);
    EXPECT_EQ(status("cObjPZ", slot), -3);
    EXPECT_EQ(status("cObjRY", slot), -45);
    // An empty slot, a negative one and ones far too large all read as 0; 5e9 does not even fit an
    // int32_t.
    for (float v : {1.0f, -1.0f, 999.0f, 5e9f}) {
        EXPECT_EQ(status("cObject", v), 0) << v;
        EXPECT_EQ(status("cObjPX", v), 0) << v;
    }
    e->cameraPos[0] = -10;
    e->cameraRot[2] = 33.3f;
    EXPECT_EQ(status("cCamPX", 0), -10);
    EXPECT_EQ(status("cCamRZ", 0), 33);
}

TEST_F(Registry, StatusKeywordsAndKeyState) {
    e->inputState = 65;
    EXPECT_EQ(status("keystate", 65), 1);
    EXPECT_EQ(status("keystate", 66), 0);
    EXPECT_EQ(status("cTextgfx", 0), 0);
    EXPECT_EQ(status("cLight", 3), 0);
    EXPECT_EQ(status("cBloom", 0), 0);
    // Starts at 5 so that the 0 checked below must have been written by the call, even though the
    // keyword is unknown.
    int32_t out = 5;
    EXPECT_EQ(queryStatus(*e, "cTexgfx", 0, out), 1) << "the status keyword is spelled cTextgfx";
    EXPECT_EQ(out, 0);
    EXPECT_EQ(queryStatus(*e, "nothing", 0, out), 1);
}

TEST_F(Registry, NewRecognisesEveryClassName) {
    for (const char* name :
         {"cFramer", "cDeform", "cParticle", "cLight", "cFlare", "cWater", "cBloom", "cGlow", "cBlur",
          "cShadow", "cCSG", "cFluide", "cTexgfx", "cSkybox", "cRadio"}) {
        int32_t out = 0;
        EXPECT_EQ(createElement(*e, name, 0, 0, out), 0) << name;
    }
    int32_t out = 0;
    EXPECT_EQ(createElement(*e, "cObject", 0, 0, out), 1) << "objects come only from load";
}

}  // namespace
