// Bloom, glow and blur records and their commands, without a context: the
// registry's rules for single elements, each command table in its order,
// and the clamped values stored.
#include "effects/bloom.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "core/engine.h"
#include "effects/blur.h"
#include "effects/glow.h"
#include "tests/support/handled_command.h"

namespace {

// Tests the bloom, glow and blur elements, of which an engine holds at most one each. Most tests
// create the elements, send commands by category and name as a script would, and compare the
// fields stored in the engine. Creation and deletion are tried both as commands and as direct
// calls. The global engine pointer is set to the fixture's engine for the length of each test and
// cleared after the elements are deleted.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

class Effects : public ::testing::Test {
protected:
    void SetUp() override { engine = e.get(); }
    // Runs after every test, including those that leave no element behind, so the three delete
    // functions are also called on empty slots. The global pointer is cleared last, while the
    // engine it names still exists.
    void TearDown() override {
        deleteBloom(*e);
        deleteGlow(*e);
        deleteBlur(*e);
        engine = nullptr;
    }
    // Reads an element's state through the status command and requires the code 0. The starting -1
    // is neither of the states 0 and 1, so a missing result shows.
    int32_t status(const char* name) {
        Command c;
        setCommand(c, CATEGORY_STATUS, name, 0);
        int32_t out = -1;
        EXPECT_EQ(runCommand(*e, c, out), 0);
        return out;
    }
    int32_t newElement(const char* name) { return runHandled(*e, CATEGORY_NEW, name, 0); }
    std::unique_ptr<Engine> e = std::make_unique<Engine>();
};

TEST_F(Effects, NewGivesOneThenZeroAndDeleteFreesTheSlot) {
    for (const char* name : {"cBloom", "cGlow", "cBlur"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(newElement(name), 1);
        // The 0 reports that the slot was already taken; it is not a slot number as it is for
        // objects.
        EXPECT_EQ(newElement(name), 0);
        EXPECT_EQ(status(name), 0) << "created inactive";
        EXPECT_EQ(runHandled(*e, CATEGORY_DELETE, name, 0), 1);
        EXPECT_EQ(newElement(name), 1) << "a deleted effect can be made again";
    }
    // Each pass of the loop ends by creating its element again, so all three exist here and the
    // single "all" below has something to remove from each slot.
    EXPECT_TRUE(e->bloom && e->glow && e->blur);
    EXPECT_EQ(runHandled(*e, CATEGORY_DELETE, "all", 0), 1);
    EXPECT_FALSE(e->bloom || e->glow || e->blur);
}

TEST_F(Effects, DefaultsAreTheDocumentedOnes) {
    createBloom(*e);
    createGlow(*e);
    createBlur(*e);
    const cBloom& b = *e->bloom;
    EXPECT_EQ(b.engine, e.get());
    EXPECT_EQ(b.textureSize, 512);
    EXPECT_EQ(b.numElems, 4);
    EXPECT_EQ(b.offset, 2);
    EXPECT_FLOAT_EQ(b.copyAlpha, 0.3f);
    EXPECT_FLOAT_EQ(b.color[0], 0.5f);
    EXPECT_FLOAT_EQ(b.color[3], 1.0f);
    EXPECT_FALSE(b.active || b.fullscreen);
    EXPECT_EQ(b.blurTexture, 0);
    EXPECT_EQ(b.screenTexture, 0);
    const cGlow& g = *e->glow;
    EXPECT_EQ(g.texture, 0);
    EXPECT_FLOAT_EQ(g.color[3], 0.3f);
    EXPECT_EQ(g.textureSize, 512);
    EXPECT_EQ(g.numElems, 4);
    EXPECT_EQ(g.offset, 2);
    const cBlur& u = *e->blur;
    EXPECT_EQ(u.texture, 0) << "0 means none, as everywhere else";
    EXPECT_EQ(u.duration, 0);
    EXPECT_FLOAT_EQ(u.scale[0], 1.0f);
    EXPECT_FLOAT_EQ(u.color[1], 0.5f);
}

// Without the element every command of the category is handled and does
// nothing, whatever its name.
TEST_F(Effects, CommandsWithoutTheElementDoNothing) {
    // The missing element is noticed before the name is looked up, so "nonsense" counts as
    // handled. With an element present an unknown name gives code 1, as the blur's "numelems" does
    // in the last test.
    for (uint8_t category : {CATEGORY_BLOOM, CATEGORY_GLOW, CATEGORY_BLUR})
        for (const char* name : {"active", "nonsense"}) EXPECT_EQ(runHandled(*e, category, name, 0, {1}), 0);
    EXPECT_FALSE(e->bloom || e->glow || e->blur);
}

// "active" compares the float with 0: a fraction switches it on. The bloom
// also needs multitexture and texture combine.
TEST_F(Effects, ActiveIsAFloatTestAndTheBloomNeedsTextureCombine) {
    createBloom(*e);
    createGlow(*e);
    createBlur(*e);
    for (uint8_t category : {CATEGORY_BLOOM, CATEGORY_GLOW, CATEGORY_BLUR})
        runHandled(*e, category, "active", 0, {0.5f});
    // Fullscreen follows the same float test: 0.25 would become 0 if it were converted to an
    // integer first.
    runHandled(*e, CATEGORY_BLOOM, "fullscreen", 0, {0.25f});
    EXPECT_TRUE(e->bloom->active && e->glow->active && e->blur->active);
    EXPECT_TRUE(e->bloom->fullscreen);
    EXPECT_EQ(status("cBloom"), 1);
    runHandled(*e, CATEGORY_BLOOM, "active", 0, {0});
    EXPECT_FALSE(e->bloom->active);
    // The bloom was switched off just before, so the check that follows shows that a 1 does not
    // switch it on. It does not cover a bloom that was already active.
    e->textureCombine = false;
    runHandled(*e, CATEGORY_BLOOM, "active", 0, {1});
    EXPECT_FALSE(e->bloom->active) << "activation without texture combine fails quietly";
}

TEST_F(Effects, SettingsAndNumelemsStoreClampedValues) {
    createBloom(*e);
    createGlow(*e);
    struct Case {
        const char* name;
        std::initializer_list<float> args;
        int32_t size, copies, offset;
    } cases[] = {
        {"settings", {300, 6, 3}, 512, 6, 3},
        {"settings", {-1, -2, -3}, 64, 0, -3},
        {"settings", {1e9f, 1e9f, 5}, 4096, 64, 5},
        {"settings", {nan, nan, 1}, 64, 0, 1},
        {"settings", {128, 64, 0}, 128, 64, 0},
        {"numelems", {1}, 128, 1, 0},
        {"numelems", {0}, 128, 0, 0},
        {"numelems", {65}, 128, 64, 0},
        {"numelems", {nan}, 128, 0, 0},
        {"offset", {7.9f}, 128, 0, 7},
    };
    // The cases run in order on the same two elements, so each row also expects what earlier rows
    // left. The size goes up to a power of two between 64 and 4096: 300 gives 512. Copies are held
    // to 0..64, NaN falls to the lower limit, and the offset is stored without these limits, as -3
    // shows. The "numelems" rows keep size 128 and offset 0 from the last "settings" row, and
    // "offset" cuts 7.9 to 7.
    for (const Case& c : cases) {
        runHandled(*e, CATEGORY_BLOOM, c.name, 0, c.args);
        runHandled(*e, CATEGORY_GLOW, c.name, 0, c.args);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(e->bloom->textureSize, c.size);
        EXPECT_EQ(e->bloom->numElems, c.copies);
        EXPECT_EQ(e->bloom->offset, c.offset);
        EXPECT_EQ(e->glow->textureSize, c.size);
        EXPECT_EQ(e->glow->numElems, c.copies);
        EXPECT_EQ(e->glow->offset, c.offset);
    }
}

TEST_F(Effects, KeywordsMatchInTheirTablesOrder) {
    createBloom(*e);
    createBlur(*e);
    // "colorfullscreen" holds both keywords: "color" comes first.
    runHandled(*e, CATEGORY_BLOOM, "colorfullscreen", 0, {0.1f, 0.2f, 0.3f, 0.4f});
    // The first argument, 0.1, would have switched fullscreen on had that keyword matched. False
    // here, with 0.4 stored as the fourth component, shows that the values went to the colour.
    EXPECT_FALSE(e->bloom->fullscreen);
    EXPECT_FLOAT_EQ(e->bloom->color[3], 0.4f);
    // The scale keeps its sign and is not clamped, while the duration below is cut to a whole
    // number, 3.9 to 3.
    runHandled(*e, CATEGORY_BLUR, "scale", 0, {2, -3});
    runHandled(*e, CATEGORY_BLUR, "duration", 0, {3.9f});
    EXPECT_FLOAT_EQ(e->blur->scale[0], 2);
    EXPECT_FLOAT_EQ(e->blur->scale[1], -3);
    EXPECT_EQ(e->blur->duration, 3);
    Command c;
    // Sent through runCommand directly because the return code itself is under test; the blur
    // exists, so the name really is looked up.
    setCommand(c, CATEGORY_BLUR, "numelems", 0, {1});
    int32_t out = 0;
    EXPECT_EQ(runCommand(*e, c, out), 1) << "the blur has no numelems";
}

}  // namespace
