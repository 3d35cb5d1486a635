// Texture views without a context: creation, the commands, the registry's
// names for the class, and texture cycling and scrolling in the animation
// pass, on objects built in memory.
#include "elements/texgfx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/engine.h"
#include "dispatch/registry.h"
#include "engine/command_entry.h"
#include "engine/frame.h"
#include "models/object.h"
#include "script/command.h"

namespace {

// Drives texture views through runCommand and runAnimationPass on an Engine built in memory, then
// reads back the view's fields, the materials and the texture coordinates. The fixture sets the
// clock to 1000 and marks four texture slots as used, so due times and the textures written are
// known numbers. The pass tests create a view, set it up, activate it and only then move the
// clock, because a pass acts on an active view once its due time has passed. The two table tests
// that run passes call SetUp and TearDown by hand to give each row its own engine.
class TexViews : public ::testing::Test {
protected:
    void SetUp() override {
        e = std::make_unique<Engine>();
        e->clock = 1000;
        for (int s : {3, 4, 5, 9}) e->textures[s].used = true;
    }
    // Leaves `e` in place, because the table tests call this by hand and the framework calls it
    // once more at the end, on an engine already emptied.
    void TearDown() override { removeAllElements(*e); }

    // The dispatcher's result code; `out` gets the command's result.
    int send(uint8_t category, const char* name, float index, float a = 0, float b = 0, float c = 0,
             float d = 0, int32_t* out = nullptr) {
        Command command;
        setCommand(command, category, name, index, {a, b, c, d});
        // Preset to a value that no test expects, so a command that leaves its result unwritten
        // shows up.
        int32_t result = -77;
        const int code = runCommand(*e, command, result);
        if (out) *out = result;
        return code;
    }
    void view(const char* name, float a = 0, float b = 0, float c = 0, float d = 0) {
        EXPECT_EQ(send(CATEGORY_TEXGFX, name, 0, a, b, c, d), 0) << name;
    }
    // Gives the new view's slot, or -1 when the table is full; the dispatcher's code is expected
    // to be 0 in both cases.
    int32_t newView(float objectIndex) {
        int32_t slot = -77;
        EXPECT_EQ(send(CATEGORY_NEW, "cTexgfx", objectIndex, 0, 0, 0, 0, &slot), 0);
        return slot;
    }
    // The slot must hold a view: the pointer is dereferenced unchecked.
    cTexgfx& v(int slot = 0) { return *e->texViews[slot]; }

    // An active object in `slot`: one surface of four vertices with texture
    // coordinates (0, 0), (1, 0), (1, 1), (0, 1) and two materials.
    cObject& addObject(int slot) {
        auto* o = new cObject;
        o->engine = e.get();
        o->active = true;
        o->surfaces = new Surface[1];
        o->surfaceCount = 1;
        Surface& s = o->surfaces[0];
        s.vertexCount = s.texCoordCount = 4;
        // The trailing () zeroes the array; without it the floats would be indeterminate.
        s.vertices = new float[12]();
        s.normals = new float[12]();
        s.texCoords = new float[8]{0, 0, 1, 0, 1, 1, 0, 1};
        s.materialCount = 2;
        s.materials = new Material[2];
        e->objects[slot] = o;
        // The count is one past the highest slot filled, so addObject(2) on a new engine gives 3
        // with slots 0 and 1 still empty.
        if (slot >= e->objectCount) e->objectCount = slot + 1;
        return *o;
    }
    // Animation passes `ms` apart.
    void animate(int passes, int ms = 1) {
        for (int i = 0; i < passes; ++i) {
            // The clock moves before the pass, so animate(1, 0) runs a second pass within the same
            // millisecond.
            e->clock += ms;
            runAnimationPass(*e);
        }
    }
    std::unique_ptr<Engine> e;
};

TEST_F(TexViews, CreationKeepsTheLowEightBitsOfTheObjectAndSchedulesTenMillisecondsAhead) {
    // The argument is truncated, then masked: 300 - 256 = 44, 256 gives 0, -1 gives 255 and 255.9
    // drops its fraction. 1e20 fits no int32 and is expected to end as 0.
    const struct {
        float argument;
        int32_t object;
    } cases[] = {{300, 44}, {44, 44}, {256, 0}, {-1, 255}, {255.9f, 255}, {1e20f, 0}};
    for (const auto& c : cases) {
        const int32_t slot = newView(c.argument);
        ASSERT_GE(slot, 0);
        EXPECT_EQ(v(slot).objectIndex, c.object) << c.argument;
        EXPECT_FALSE(v(slot).active);
        EXPECT_EQ(v(slot).nextChange, 1010);
        EXPECT_EQ(v(slot).nextShift, 1010);
        EXPECT_EQ(v(slot).nextRender, 1010);
    }
    EXPECT_EQ(e->texViewCount, 6);
}

TEST_F(TexViews, AFullTableGivesMinusOne) {
    // Slots are handed out in order from 0.
    for (int i = 0; i < texViewCapacity; ++i) ASSERT_EQ(newView(0), i);
    EXPECT_EQ(newView(0), -1);
}

TEST_F(TexViews, CommandsSetTheirFieldsAndSizeChangesNothing) {
    newView(0);
    // Fractions are cut (7.9 gives 7) and a negative index is stored as it is; the command does
    // not refuse it, so the animation pass has to skip it.
    view("defobj", 7.9f, -2, 3);
    EXPECT_EQ(v().objectIndex, 7);
    EXPECT_EQ(v().surfaceIndex, -2);
    EXPECT_EQ(v().materialIndex, 3);
    view("shift", 0.25f, -0.5f, 40000);
    EXPECT_TRUE(v().shifting);
    EXPECT_FLOAT_EQ(v().shiftU, 0.25f);
    EXPECT_FLOAT_EQ(v().shiftV, -0.5f);
    EXPECT_EQ(v().shiftMs, INT16_MAX) << "held at the field's limit";
    EXPECT_FALSE(v().rendering);
    view("position", 1, 2, 3);
    EXPECT_TRUE(v().rendering);
    view("angle", 10, 20, 30);
    EXPECT_FLOAT_EQ(v().viewAngle[1], 20);
    EXPECT_FLOAT_EQ(v().viewPosition[2], 3) << "engine convention: no sign change";
    view("reflect", 250, 99, 45.7f);
    EXPECT_EQ(v().renderMs, 250);
    EXPECT_EQ(v().fovOverride, 45);
    EXPECT_FALSE(v().cycling);
    // An interval of 0 still switches cycling on, so the flag and not the interval tells whether
    // the view cycles.
    view("change", 0);
    EXPECT_TRUE(v().cycling);
    EXPECT_EQ(v().changeMs, 0);

    // The byte compare covers the whole view, so a change to a field that no expectation names
    // would show too.
    const cTexgfx before = v();
    view("size", 64, 64, 1, 1);
    EXPECT_EQ(std::memcmp(&before, &v(), sizeof before), 0);
    int32_t out = -77;
    EXPECT_EQ(send(CATEGORY_TEXGFX, "zoom", 0, 1, 0, 0, 0, &out), 1) << "unrecognised";
}

TEST_F(TexViews, AddtexTakesTableSlotsOnlyAndStopsAtTheListsEnd) {
    newView(0);
    // These are refused without an error code: view() still expects 0. The last accepted slot is
    // 254.
    for (float slot : {-1.0f, 255.0f, 70000.0f}) view("addtex", slot);
    EXPECT_EQ(v().textureCount, 0);
    EXPECT_FALSE(v().cycling);
    // Slots 0 and 254 are not marked used in SetUp, yet they are taken: addtex checks the range,
    // not whether a texture exists.
    for (float slot : {0.0f, 254.0f, 3.0f}) view("addtex", slot);
    ASSERT_EQ(v().textureCount, 3);
    EXPECT_TRUE(v().cycling);
    EXPECT_EQ(v().textureList[1], 254);
    // Sends five more than fit. Three entries are already in, so texViewListCapacity - 3 are
    // stored and the rest are dropped, still with code 0.
    for (int i = 3; i < texViewListCapacity + 5; ++i) view("addtex", 4);
    EXPECT_EQ(v().textureCount, texViewListCapacity);
}

TEST_F(TexViews, TargetFallsBackToTheEnvironmentTextureWithoutCubeMaps) {
    newView(0);
    view("target", 999);
    EXPECT_EQ(v().target, 999);
    e->cubeMaps = false;
    view("target", 999);
    EXPECT_EQ(v().target, 1);
    // Without cube maps an ordinary target such as 0 does not replace the fallback either.
    view("target", 0);
    EXPECT_EQ(v().target, 1);
}

TEST_F(TexViews, StatusIsSpelledTextgfxAndDeleteFreesTheSlot) {
    newView(0);
    int32_t out = -77;
    EXPECT_EQ(send(CATEGORY_STATUS, "cTextgfx", 0, 0, 0, 0, 0, &out), 0);
    EXPECT_EQ(out, 0);
    // The flag is truncated, so 1.9 reads back as 1.
    view("active", 1.9f);
    EXPECT_EQ(send(CATEGORY_STATUS, "cTextgfx", 0, 0, 0, 0, 0, &out), 0);
    EXPECT_EQ(out, 1);
    EXPECT_EQ(send(CATEGORY_STATUS, "cTexgfx", 0), 1) << "the class name is no status keyword";
    for (float slot : {-1.0f, 999.0f, 1e9f}) {
        EXPECT_EQ(send(CATEGORY_STATUS, "cTextgfx", slot, 0, 0, 0, 0, &out), 0);
        EXPECT_EQ(out, 0);
        EXPECT_EQ(send(CATEGORY_TEXGFX, "active", slot, 1), 0) << "empty or outside: ignored";
    }
    EXPECT_EQ(send(CATEGORY_DELETE, "cTexgfx", 0), 0);
    EXPECT_EQ(e->texViews[0], nullptr);
}

// Cycling writes the list in order into the slot the target names, skipping
// entries whose texture has gone; target 3 sets both halves of the bump pair.
TEST_F(TexViews, CyclingWritesTheTargetsSlotAndSkipsGoneTextures) {
    // The member pointer names the material field to watch, so one loop body serves every target.
    // Target 3 has two rows, one for each half of the pair; 999, 1005 and -3 end in the base
    // texture.
    const struct {
        int32_t target;
        int16_t Material::*slot;
    } cases[] = {
        {0, &Material::baseTexture},   {1, &Material::envTexture},     {2, &Material::lightTexture},
        {3, &Material::bumpTexture2},  {3, &Material::bumpTexture},    {4, &Material::normalTexture},
        {999, &Material::baseTexture}, {1005, &Material::baseTexture}, {-3, &Material::baseTexture},
    };
    for (const auto& c : cases) {
        // Replaces the engine, so no view, clock or deleted texture carries over from the previous
        // row.
        SetUp();
        cObject& o = addObject(2);
        newView(2);
        view("defobj", 2, 0, 1);
        view("target", static_cast<float>(c.target));
        for (float slot : {3.0f, 4.0f, 5.0f}) view("addtex", slot);
        view("change", 10);
        view("active", 1);
        // Deleted after the list was built: entry 4 is still listed, so it has to be skipped when
        // its turn comes in the pass.
        e->textures[4].used = false;
        Material& m = o.surfaces[0].materials[1];
        int16_t seen[4];
        for (int16_t& s : seen) {
            // Passes run at 1011, 1022, 1033 and 1044. A step of 11 clears both the 10 ms start
            // delay and the 10 ms interval, so each pass changes the texture and the list wraps
            // after 5.
            animate(1, 11);
            s = m.*c.slot;
        }
        EXPECT_EQ(seen[0], 3) << c.target;
        EXPECT_EQ(seen[1], 5) << c.target << ": slot 4 was deleted";
        EXPECT_EQ(seen[2], 3) << c.target;
        EXPECT_EQ(seen[3], 5) << c.target;
        EXPECT_EQ(o.surfaces[0].materials[0].baseTexture, 0) << "material 0 untouched";
        TearDown();
    }
}

TEST_F(TexViews, ChangeZeroCyclesOnEveryPassWhoseClockMovedOn) {
    cObject& o = addObject(0);
    newView(0);
    for (float slot : {3.0f, 9.0f}) view("addtex", slot);
    view("change", 0);
    view("active", 1);
    Material& m = o.surfaces[0].materials[0];
    animate(1, 11);
    EXPECT_EQ(m.baseTexture, 3);
    // The last change was at 1011 and the clock is still 1011; an interval of 0 needs a strictly
    // later clock, which 1012 gives.
    animate(1, 0);
    EXPECT_EQ(m.baseTexture, 3) << "same millisecond";
    animate(1, 1);
    EXPECT_EQ(m.baseTexture, 9);
}

TEST_F(TexViews, ScrollingAddsTheShiftOncePerInterval) {
    cObject& o = addObject(0);
    newView(0);
    view("shift", 0.5f, -0.25f, 100);
    view("active", 1);
    // Taken before the passes and read after them, so the shift must be written into this same
    // array.
    const float* t = o.surfaces[0].texCoords;
    animate(1, 10);
    EXPECT_FLOAT_EQ(t[0], 0) << "due once the clock has passed creation + 10";
    animate(1, 1);
    EXPECT_FLOAT_EQ(t[0], 0.5f);
    EXPECT_FLOAT_EQ(t[7], 0.75f);
    // The first shift came at 1011, so the next is due at 1111. Ten passes bring the clock exactly
    // there, which is not yet past it; 1112 shifts again, and the coordinate reaches 1.0 without
    // wrapping to 0.
    animate(10, 10);
    EXPECT_FLOAT_EQ(t[0], 0.5f) << "100 ms not yet passed";
    animate(1, 1);
    EXPECT_FLOAT_EQ(t[0], 1.0f);
}

// A view whose object, surface or material does not exist (or an inactive
// view or object) changes nothing and reads nothing outside the arrays.
TEST_F(TexViews, BadIndicesAndInactiveObjectsAreSkipped) {
    // Only object 0 exists, with one surface and two materials, so each of the first five rows has
    // one index just outside its range; the last has valid indices but an inactive object.
    const struct {
        int32_t object, surface, material;
        bool objectActive;
    } cases[] = {
        {1, 0, 0, true}, {0, 1, 0, true},  {0, -1, 0, true},
        {0, 0, 2, true}, {0, 0, -1, true}, {0, 0, 0, false},
    };
    for (const auto& c : cases) {
        SetUp();
        cObject& o = addObject(0);
        o.active = c.objectActive;
        newView(0);
        view("defobj", static_cast<float>(c.object), static_cast<float>(c.surface),
             static_cast<float>(c.material));
        view("addtex", 3);
        // With interval 0 each of the five passes shifts by 1, which makes the 5.0 expected below.
        view("shift", 1, 1, 0);
        view("active", 1);
        animate(5, 11);
        EXPECT_EQ(o.surfaces[0].materials[0].baseTexture, 0) << c.object << c.surface << c.material;
        EXPECT_EQ(o.surfaces[0].materials[1].baseTexture, 0);
        // The material is left out on purpose: the rows with material 2 or -1 must still scroll,
        // though no texture is written.
        const bool scrolls = c.objectActive && c.surface == 0 && c.object == 0;
        EXPECT_FLOAT_EQ(o.surfaces[0].texCoords[0], scrolls ? 5.0f : 0.0f)
            << "the surface scrolls whatever the material";
        TearDown();
    }
}

}  // namespace
