// The sky box without a context: creation, its commands and their guard,
// and the registry's names for it.
#include "elements/skybox.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/engine.h"
#include "dispatch/registry.h"
#include "engine/command_entry.h"
#include "script/command.h"

namespace {

// Commands go through runCommand, the engine's general entry, so the tests cover the choice of
// handler by category as well as the sky box itself. The dispatcher's code tells whether a name
// was recognised, while the command's own result tells what creation, deletion and status report.
// Both are kept apart by the two helpers below.
class Skybox : public ::testing::Test {
protected:
    void SetUp() override { e = std::make_unique<Engine>(); }
    void TearDown() override { removeAllElements(*e); }
    // The dispatcher's result code; `out` gets the command's result. The
    // first value travels in the index, as for every command without a slot.
    int send(uint8_t category, const char* name, float first = 0, float a = 0, float b = 0,
             int32_t* out = nullptr) {
        Command command;
        setCommand(command, category, name, first, {a, b});
        int32_t result = -77;
        const int code = runCommand(*e, command, result);
        if (out) *out = result;
        return code;
    }
    int32_t result(uint8_t category, const char* name, float first = 0) {
        int32_t out = -77;
        // Only for commands that must be recognised; a test that expects another code calls send
        // directly.
        EXPECT_EQ(send(category, name, first, 0, 0, &out), 0) << name;
        return out;
    }
    std::unique_ptr<Engine> e;
};

TEST_F(Skybox, OneAtATimeWithHalfTheFarClipUntilDeleted) {
    EXPECT_EQ(result(CATEGORY_NEW, "cSkybox"), 1);
    ASSERT_NE(e->skybox, nullptr);
    EXPECT_EQ(e->skybox->halfSize, 40000) << "the engine's default far clip is 80000";
    EXPECT_EQ(e->skybox->textureSlot, 0);
    EXPECT_FALSE(e->skybox->active);
    cSkybox* first = e->skybox;
    // A second creation reports 0 and must keep the existing box, pointer included.
    EXPECT_EQ(result(CATEGORY_NEW, "cSkybox"), 0);
    EXPECT_EQ(e->skybox, first);
    EXPECT_EQ(result(CATEGORY_DELETE, "cSkybox"), 1);
    EXPECT_EQ(e->skybox, nullptr);
    // The far clip is read at creation, so it has to be set before the command. Half of 20001.7 is
    // cut to 10000.
    e->farClip = 20001.7f;
    EXPECT_EQ(result(CATEGORY_NEW, "cSkybox"), 1);
    EXPECT_EQ(e->skybox->halfSize, 10000);
}

TEST_F(Skybox, CommandsSetTheirFields) {
    result(CATEGORY_NEW, "cSkybox");
    const cSkybox& s = *e->skybox;
    const struct {
        float size;
        int32_t half;
    } sizes[] = {{2001, 1000}, {2000.9f, 1000}, {-2001, -1000}, {1, 0}};
    for (const auto& c : sizes) {
        EXPECT_EQ(send(CATEGORY_SKYBOX, "size", c.size), 0);
        EXPECT_EQ(s.halfSize, c.half) << c.size;
        EXPECT_TRUE(s.sized);
    }
    send(CATEGORY_SKYBOX, "active", 0.9f);
    EXPECT_FALSE(s.active) << "truncated";
    send(CATEGORY_SKYBOX, "active", -1);
    EXPECT_TRUE(s.active);
    // The first value, -10, travels in the command's index and must still arrive as the x
    // rotation.
    send(CATEGORY_SKYBOX, "rotation", -10, 20, -30);
    EXPECT_FLOAT_EQ(s.rotation[0], -10);
    EXPECT_FLOAT_EQ(s.rotation[2], -30);
    send(CATEGORY_SKYBOX, "color", 0.5f, 0.25f, 2);
    // The 2 is stored unclamped, and the fourth component is 1 without being sent.
    const float colour[4] = {0.5f, 0.25f, 2, 1};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(s.colour[i], colour[i]);
    EXPECT_EQ(result(CATEGORY_STATUS, "cSkybox"), 1);
    // A base name that holds a keyword is that keyword.
    EXPECT_EQ(send(CATEGORY_SKYBOX, "desert_size", 4000), 0);
    EXPECT_EQ(s.halfSize, 2000);
}

TEST_F(Skybox, AnyOtherNameIsUnrecognisedWithoutItsTopImage) {
    // The same name gives 0 here and 1 once a box exists, so the missing box is dealt with before
    // the name can fail.
    EXPECT_EQ(send(CATEGORY_SKYBOX, "nosuchsky"), 0) << "no sky box: every command succeeds";
    result(CATEGORY_NEW, "cSkybox");
    EXPECT_EQ(send(CATEGORY_SKYBOX, "nosuchsky"), 1);
    EXPECT_EQ(e->skybox->textureSlot, 0);
    // The failed name must not leave any texture slot from 1 up marked as used.
    for (int s = 1; s < textureSlotCapacity; ++s) ASSERT_FALSE(e->textures[s].used) << s;
}

}  // namespace
