// The sky box's face textures on a real context, through the dispatcher:
// naming a sky again, switching between skies and deleting the sky box
// take no slots from the texture table.
#include <string>

#include "core/engine.h"
#include "elements/skybox.h"
#include "resources/texture_bank.h"
#include "tests/resources/test_images.h"
#include "tests/support/handled_command.h"
#include "tests/support/headless_gl_fixture.h"

namespace {

using GlSkybox = HeadlessGlTest;

TEST_F(GlSkybox, RepeatedAndAlternatingSkiesAndTheDeletionTakeNoSlots) {
    for (const char* sky : {"day", "dusk"})
        for (const char* face : {"_top", "_bottom", "_left", "_right", "_back", "_front"})
            ASSERT_TRUE(writeSolid(dataFolder + "/" + sky + face + ".png", 8, 8, Rgba{9, 9, 9, 255}));
    auto freeSlots = [&] {
        int count = 0;
        for (int s = 1; s < textureSlotCapacity; ++s) count += e().textures[s].used ? 0 : 1;
        return count;
    };
    const int before = freeSlots();
    EXPECT_EQ(runHandled(e(), CATEGORY_NEW, "cSkybox", 0), 1);
    runHandled(e(), CATEGORY_SKYBOX, "day", 0);
    EXPECT_EQ(freeSlots(), before - 6);
    for (int i = 0; i < 50; ++i) runHandled(e(), CATEGORY_SKYBOX, i % 5 < 2 ? "day" : "dusk", 0);
    EXPECT_EQ(freeSlots(), before - 6) << "one sky's faces at a time";
    EXPECT_STREQ(e().textures[e().skybox->textureSlot].name, "dusk_top");
    EXPECT_EQ(runHandled(e(), CATEGORY_DELETE, "cSkybox", 0), 1);
    EXPECT_EQ(freeSlots(), before) << "the deleted sky box's faces are freed";

    // A sky's faces loaded before by name are the scene's, not the sky box's.
    ASSERT_NE(loadTexture(e(), "day_top", GL_REPEAT), 0);
    runHandled(e(), CATEGORY_NEW, "cSkybox", 0);
    runHandled(e(), CATEGORY_SKYBOX, "day", 0);
    runHandled(e(), CATEGORY_DELETE, "cSkybox", 0);
    EXPECT_EQ(freeSlots(), before - 1);
    EXPECT_NE(findTexture(e(), "day_top"), -1);
}

}  // namespace
