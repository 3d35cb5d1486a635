// The texture table on a real context: loads, lookups, filters, the bump
// pair, a full table, buffers and render targets.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "resources/cube_maps.h"
#include "resources/texture_bank.h"
#include "tests/resources/gl_textures_fixture.h"
#include "tests/resources/test_images.h"

namespace {

// Exercises the engine's texture table through its loaders, using image files written on the spot
// and checking both the slot records and GL's texture state. The loaders return a slot index, with
// 0 meaning failure. A name already in the table is answered from its slot, so repeated loads need
// no file. Some tests mark slots used by hand to steer where the next load may land. Texture
// parameters and texels are read from whichever texture is bound, so a test either relies on the
// load leaving its texture bound or binds it first.
TEST_F(GlTextures, LoadRecordsTheSlotAndASecondLoadReadsNothing) {
    ASSERT_TRUE(writeSolid(file("stone.png"), 100, 300, {9, 8, 7, 255}));
    int slot = loadTexture(e(), "stone", GL_REPEAT);
    EXPECT_EQ(slot, 1) << "slot 0 is kept for the font";
    const TextureSlot& t = e().textures[slot];
    EXPECT_STREQ(t.name, "stone");
    EXPECT_EQ(t.width, 64);
    EXPECT_EQ(t.height, 256);
    EXPECT_EQ(t.components, 3);
    EXPECT_NE(t.glId, 0u);
    // With the file gone, the next load can succeed only by finding the name in the table.
    std::filesystem::remove(file("stone.png"));
    EXPECT_EQ(loadTexture(e(), "stone", GL_REPEAT), slot);
    EXPECT_EQ(loadTexture(e(), "missing", GL_REPEAT), 0);
    EXPECT_FALSE(e().textures[2].used) << "a failed read leaves the slot free";
}

TEST_F(GlTextures, SwapExchangesNamesOnly) {
    ASSERT_TRUE(writeSolid(file("a.png"), 64, 64, {255, 0, 0, 255}));
    // Written with 32 bits so that b has 4 components against a's 3: after the swap a's slot
    // reports 4 while keeping its GL id.
    ASSERT_TRUE(writeSolid(file("b.png"), 64, 64, {0, 255, 0, 128}, 32));
    int a = loadTexture(e(), "a", GL_REPEAT), b = loadTexture(e(), "b", GL_REPEAT);
    GLuint idA = e().textures[a].glId;
    swapTextures(e(), a, b);
    EXPECT_EQ(findTexture(e(), "a"), b);
    EXPECT_EQ(findTexture(e(), "b"), a);
    EXPECT_EQ(e().textures[a].components, 4);
    EXPECT_EQ(e().textures[a].glId, idA);
    swapTextures(e(), a, 200);  // 200 is free
    swapTextures(e(), -1, a);
    swapTextures(e(), a, 255);
    EXPECT_STREQ(e().textures[a].name, "b");
}

TEST_F(GlTextures, FilterModesNormaliseAgainstTheSwitches) {
    ASSERT_TRUE(writeSolid(file("f.png"), 64, 64, {1, 1, 1, 255}));
    // mode is the request and stored is what the engine keeps. The unknown mode 9 becomes 2;
    // without driver anisotropy 6 drops to 5 and 4 to 2, each keeping its minifying filter.
    struct Case {
        int mode;
        bool driverAnisotropy;
        int stored;
        GLint minFilter;
    } cases[] = {
        {0, true, 0, GL_NEAREST},
        {1, true, 1, GL_LINEAR},
        {2, true, 2, GL_LINEAR_MIPMAP_NEAREST},
        {9, true, 2, GL_LINEAR_MIPMAP_NEAREST},
        {3, true, 3, GL_LINEAR},
        {4, true, 4, GL_LINEAR_MIPMAP_NEAREST},
        {5, true, 5, GL_LINEAR_MIPMAP_LINEAR},
        {6, true, 6, GL_LINEAR_MIPMAP_LINEAR},
        {6, false, 5, GL_LINEAR_MIPMAP_LINEAR},
        {4, false, 2, GL_LINEAR_MIPMAP_NEAREST},
    };
    for (const Case& c : cases) {
        // Must be set before setTextureFilter, whose result depends on it.
        e().driverAnisotropy = c.driverAnisotropy;
        setTextureFilter(e(), c.mode);
        char name[32];
        // A fresh name per case forces a real load; a repeated one would return the old slot with
        // its old filter. Mode 6 gives f61 with anisotropy and f60 without.
        std::snprintf(name, sizeof name, "f%d%d", c.mode, c.driverAnisotropy);
        std::filesystem::copy_file(file("f.png"), file(std::string(name) + ".png"));
        ASSERT_NE(loadTexture(e(), name, GL_REPEAT), 0);
        EXPECT_EQ(e().filterMode, c.stored) << c.mode << " " << c.driverAnisotropy;
        EXPECT_EQ(boundParameter(GL_TEXTURE_MIN_FILTER), c.minFilter) << c.mode;
        GLfloat aniso = 0;
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);
        // 1 is GL's initial value and means no anisotropy.
        float expected = c.stored == 3 ? 2.0f : (c.stored == 4 || c.stored == 6) ? 2.0f : 1.0f;
        EXPECT_FLOAT_EQ(aniso, expected) << c.mode;
    }
}

TEST_F(GlTextures, BumpPairHoldsHalfTheHeightAndItsInverse) {
    ASSERT_TRUE(writeSolid(file("h_BUMP.png"), 64, 64, {200, 200, 200, 255}, 8));
    // Slots 1..4 and 6 used: the first adjacent free pair is 7, 8.
    for (int s : {1, 2, 3, 4, 6}) occupy(s);
    int s = loadBumpPair(e(), "h_BUMP");
    ASSERT_EQ(s, 7);
    EXPECT_STREQ(e().textures[8].name, "h_BUMP");
    // Slot 5 is free, but its neighbour 6 is used, so it cannot start a pair.
    EXPECT_FALSE(e().textures[5].used);
    glBindTexture(GL_TEXTURE_2D, e().textures[s].glId);
    EXPECT_NEAR(texels(GL_TEXTURE_2D, 64, 64, GL_LUMINANCE, 1)[0], 100, 1);
    glBindTexture(GL_TEXTURE_2D, e().textures[s + 1].glId);
    // The inverse is halved too: (255 - 200) / 2 = 27.5, and the tolerance of 1 accepts either
    // rounding.
    EXPECT_NEAR(texels(GL_TEXTURE_2D, 64, 64, GL_LUMINANCE, 1)[0], 27, 1);
    GLfloat scale = 0;
    // The pixel transfer scale is context-wide state; any other value left here would alter later
    // uploads and reads.
    glGetFloatv(GL_RED_SCALE, &scale);
    EXPECT_FLOAT_EQ(scale, 1.0f);
    EXPECT_EQ(loadBumpPair(e(), "h_BUMP"), s);
}

TEST_F(GlTextures, BumpPairNeverOverwritesAUsedSlotOrPassesTheEnd) {
    ASSERT_TRUE(writeSolid(file("g.png"), 64, 64, {50, 50, 50, 255}, 8));
    for (int s = 1; s < textureSlotCapacity; ++s)
        if (s % 2 == 0 || s == 253) occupy(s);  // free: odd slots except 253, and 254 is used
    // Many single slots are free but no two adjacent ones are, so the pair is refused.
    EXPECT_EQ(loadBumpPair(e(), "g"), 0);
    for (int s = 1; s < textureSlotCapacity; ++s)
        EXPECT_EQ(e().textures[s].used, s % 2 == 0 || s == 253) << s;
}

TEST_F(GlTextures, FullTableRefusesEveryLoad) {
    ASSERT_TRUE(writeSolid(file("x.png"), 64, 64, {50, 50, 50, 255}));
    for (int s = 1; s < textureSlotCapacity; ++s) occupy(s);
    EXPECT_EQ(loadTexture(e(), "x", GL_REPEAT), 0);
    std::vector<uint8_t> pixels(64 * 64 * 3);
    EXPECT_EQ(createBufferTexture(e(), pixels.data(), 64, 64, GL_CLAMP), 0);
    EXPECT_EQ(loadSkyTextures(e(), "x"), 0);
}

TEST_F(GlTextures, BufferTexturesAndRenderTargets) {
    std::vector<uint8_t> pixels(128 * 128 * 3, 0);
    int slot = createBufferTexture(e(), pixels.data(), 128, 128, GL_CLAMP);
    ASSERT_EQ(slot, 1);
    EXPECT_STREQ(e().textures[slot].name, "BUF1");
    EXPECT_EQ(e().textures[slot].width, 128);
    ASSERT_TRUE(recreateRenderTarget(e(), slot, false));
    EXPECT_EQ(e().textures[slot].width, 512) << "largest power of two below the 800-pixel side";
    // Later loads take their filter from filterMode, so making a render target must leave it as it
    // was.
    int saved = e().filterMode;
    // Slot 9 was never filled: a free slot is accepted as well and becomes used.
    ASSERT_TRUE(recreateRenderTarget(e(), 9, true));
    EXPECT_TRUE(e().textures[9].used);
    EXPECT_EQ(e().filterMode, saved);
    EXPECT_FALSE(recreateRenderTarget(e(), 255, false));
    EXPECT_FALSE(recreateRenderTarget(e(), -1, false));
}

}  // namespace
