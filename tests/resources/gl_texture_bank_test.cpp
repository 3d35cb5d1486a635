// The texture table on a real context: loads, lookups, filters, the bump
// pair, buffers, material companions, cube-map faces and sky slots.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "models/object.h"
#include "resources/cube_maps.h"
#include "models/material_textures.h"
#include "resources/texture_bank.h"
#include "tests/resources/test_images.h"
#include "tests/support/gl_fixture.h"

namespace {

class GlTextures : public GlEngineTest {
protected:
    std::string file(const std::string& name) { return dataFolder + "/" + name; }
    void occupy(int slot) { e().textures[slot].used = true; }
    // Level-0 texels of a texture target as RGB bytes.
    std::vector<uint8_t> texels(GLenum target, int w, int h, GLenum format = GL_RGB, int bytes = 3) {
        std::vector<uint8_t> out(static_cast<size_t>(w) * h * bytes);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(target, 0, format, GL_UNSIGNED_BYTE, out.data());
        return out;
    }
    GLint boundParameter(GLenum pname) {
        GLint v = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, pname, &v);
        return v;
    }
};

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
    std::filesystem::remove(file("stone.png"));
    EXPECT_EQ(loadTexture(e(), "stone", GL_REPEAT), slot);
    EXPECT_EQ(loadTexture(e(), "missing", GL_REPEAT), 0);
    EXPECT_FALSE(e().textures[2].used) << "a failed read leaves the slot free";
}

TEST_F(GlTextures, SwapExchangesNamesOnly) {
    ASSERT_TRUE(writeSolid(file("a.png"), 64, 64, {255, 0, 0, 255}));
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
        e().driverAnisotropy = c.driverAnisotropy;
        setTextureFilter(e(), c.mode);
        char name[32];
        std::snprintf(name, sizeof name, "f%d%d", c.mode, c.driverAnisotropy);
        std::filesystem::copy_file(file("f.png"), file(std::string(name) + ".png"));
        ASSERT_NE(loadTexture(e(), name, GL_REPEAT), 0);
        EXPECT_EQ(e().filterMode, c.stored) << c.mode << " " << c.driverAnisotropy;
        EXPECT_EQ(boundParameter(GL_TEXTURE_MIN_FILTER), c.minFilter) << c.mode;
        GLfloat aniso = 0;
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);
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
    EXPECT_FALSE(e().textures[5].used);
    glBindTexture(GL_TEXTURE_2D, e().textures[s].glId);
    EXPECT_NEAR(texels(GL_TEXTURE_2D, 64, 64, GL_LUMINANCE, 1)[0], 100, 1);
    glBindTexture(GL_TEXTURE_2D, e().textures[s + 1].glId);
    EXPECT_NEAR(texels(GL_TEXTURE_2D, 64, 64, GL_LUMINANCE, 1)[0], 27, 1);
    GLfloat scale = 0;
    glGetFloatv(GL_RED_SCALE, &scale);
    EXPECT_FLOAT_EQ(scale, 1.0f);
    EXPECT_EQ(loadBumpPair(e(), "h_BUMP"), s);
}

TEST_F(GlTextures, BumpPairNeverOverwritesAUsedSlotOrPassesTheEnd) {
    ASSERT_TRUE(writeSolid(file("g.png"), 64, 64, {50, 50, 50, 255}, 8));
    for (int s = 1; s < textureSlotCapacity; ++s)
        if (s % 2 == 0 || s == 253) occupy(s);  // free: odd slots except 253, and 254 is used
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
    int saved = e().filterMode;
    ASSERT_TRUE(recreateRenderTarget(e(), 9, true));
    EXPECT_TRUE(e().textures[9].used);
    EXPECT_EQ(e().filterMode, saved);
    EXPECT_FALSE(recreateRenderTarget(e(), 255, false));
    EXPECT_FALSE(recreateRenderTarget(e(), -1, false));
}

TEST_F(GlTextures, MaterialCompanions) {
    cObject o;
    o.surfaces = new Surface[1];
    o.surfaceCount = 1;
    o.surfaces[0].materials = new Material[1];
    o.surfaces[0].materialCount = 1;
    Material& m = o.surfaces[0].materials[0];
    ASSERT_TRUE(writeSolid(file("wall.png"), 64, 64, {1, 2, 3, 128}, 32));
    ASSERT_TRUE(writeSolid(file("wall_SPECULAR.png"), 64, 64, {1, 2, 3, 255}));
    ASSERT_TRUE(writeSolid(file("wall_BUMP.png"), 64, 64, {9, 9, 9, 255}, 8));
    ASSERT_TRUE(writeSolid(file("wall_LITE.png"), 64, 64, {9, 9, 9, 255}));
    loadMaterialTextures(e(), o, 0, 0, "wall");
    EXPECT_NE(m.baseTexture, 0);
    EXPECT_TRUE(m.translucent) << "an alpha channel makes the material translucent";
    EXPECT_TRUE(o.alpha);
    EXPECT_NE(m.normalTexture, 0);
    EXPECT_EQ(m.specularTexture, m.normalTexture) << "the specular map doubles as normal map";
    EXPECT_TRUE(o.normalMapped);
    EXPECT_EQ(m.bumpTexture, 0) << "no bump pair next to a normal map";
    EXPECT_NE(m.lightTexture, 0);
    EXPECT_EQ(m.envTexture, 0);

    e().normalMaps = false;
    loadMaterialTextures(e(), o, 0, 0, "wall");
    EXPECT_EQ(m.normalTexture, 0);
    EXPECT_NE(m.bumpTexture, 0);
    EXPECT_EQ(m.bumpTexture2, m.bumpTexture + 1);
    loadMaterialTextures(e(), o, 1, 0, "wall");  // no such surface: nothing changes
    loadMaterialTextures(e(), o, 0, -1, "wall");
    EXPECT_NE(m.bumpTexture, 0);
    releaseMesh(o);
}

// Face image with a distinct colour in each quadrant.
Rgba quadrant(int x, int y) {
    bool right = x >= 32, bottom = y >= 32;
    if (!bottom) return right ? Rgba{0, 255, 0, 255} : Rgba{255, 0, 0, 255};  // top: green, red
    return right ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 255, 255};          // bottom: white, blue
}

TEST_F(GlTextures, CubeMapFacesAreMirroredOrFlipped) {
    for (const char* face : {"_right", "_left", "_top", "_bottom", "_back", "_front"})
        ASSERT_TRUE(writeImage(file(std::string("CUBEMAP") + face + ".png"), 64, 64, 24, quadrant));
    setTextureFilter(e(), 6);
    int slot = loadCubeMap(e(), "CUBEMAP", true);
    ASSERT_NE(slot, 0);
    EXPECT_EQ(e().cubeMapSlot, slot);
    char name[32];
    std::snprintf(name, sizeof name, "CUBEMAP%d", slot);
    EXPECT_STREQ(e().textures[slot].name, name);
    EXPECT_EQ(e().filterMode, 6) << "the filter settings come back";
    EXPECT_TRUE(e().trilinear);
    glBindTexture(GL_TEXTURE_CUBE_MAP, e().textures[slot].glId);
    struct Face {
        GLenum target;
        Rgba firstTexel, endOfFirstRow;
    } faces[] = {
        // Uploaded rows start at the image's bottom; mirrored rows start at its right.
        {GL_TEXTURE_CUBE_MAP_POSITIVE_X, {255, 255, 255, 0}, {0, 0, 255, 0}},
        {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, {255, 255, 255, 0}, {0, 0, 255, 0}},
        {GL_TEXTURE_CUBE_MAP_POSITIVE_Y, {255, 0, 0, 0}, {0, 255, 0, 0}},
        {GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, {255, 0, 0, 0}, {0, 255, 0, 0}},
        {GL_TEXTURE_CUBE_MAP_POSITIVE_Z, {255, 255, 255, 0}, {0, 0, 255, 0}},
        {GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, {255, 255, 255, 0}, {0, 0, 255, 0}},
    };
    for (const Face& f : faces) {
        std::vector<uint8_t> t = texels(f.target, 64, 64);
        EXPECT_EQ(t[0], f.firstTexel.r) << std::hex << f.target;
        EXPECT_EQ(t[1], f.firstTexel.g) << std::hex << f.target;
        EXPECT_EQ(t[2], f.firstTexel.b) << std::hex << f.target;
        EXPECT_EQ(t[63 * 3 + 0], f.endOfFirstRow.r) << std::hex << f.target;
        EXPECT_EQ(t[63 * 3 + 1], f.endOfFirstRow.g) << std::hex << f.target;
        EXPECT_EQ(t[63 * 3 + 2], f.endOfFirstRow.b) << std::hex << f.target;
    }
    int second = loadCubeMap(e(), "CUBEMAP", false);
    EXPECT_NE(second, 0);
    EXPECT_NE(second, slot) << "cube maps are not shared by name";
    EXPECT_EQ(e().cubeMapSlot, slot);
}

TEST_F(GlTextures, CubeMapWithAMissingFaceLeavesNoSlotUsed) {
    for (const char* face : {"_right", "_left", "_top", "_bottom", "_back"})
        ASSERT_TRUE(writeImage(file(std::string("CUBEMAP") + face + ".png"), 64, 64, 24, quadrant));
    setTextureFilter(e(), 6);
    EXPECT_EQ(loadCubeMap(e(), "CUBEMAP", true), 0);
    for (int s = 1; s < textureSlotCapacity; ++s) ASSERT_FALSE(e().textures[s].used) << s;
    EXPECT_EQ(e().filterMode, 6);
    EXPECT_TRUE(e().trilinear);
    EXPECT_EQ(e().cubeMapSlot, 0);
    e().envMaps = false;
    ASSERT_TRUE(writeImage(file("CUBEMAP_front.png"), 64, 64, 24, quadrant));
    EXPECT_EQ(loadCubeMap(e(), "CUBEMAP", true), 0) << "environment maps switched off";
}

TEST_F(GlTextures, SkyFacesLandInSixConsecutiveSlots) {
    const char* faces[] = {"_top", "_bottom", "_left", "_right", "_back", "_front"};
    for (const char* f : faces) ASSERT_TRUE(writeSolid(file(std::string("sky") + f + ".png"), 64, 64, {5, 5, 5, 255}));
    for (int s : {1, 2, 3, 5}) occupy(s);
    ASSERT_EQ(loadTexture(e(), "sky_left", GL_REPEAT), 4) << "a face loaded before, alone";
    int first = loadSkyTextures(e(), "sky");
    ASSERT_EQ(first, 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(std::string(e().textures[first + i].name), std::string("sky") + faces[i]);

    std::filesystem::remove(file("sky_left.png"));
    int again = loadSkyTextures(e(), "sky");
    ASSERT_EQ(again, 12);
    EXPECT_TRUE(e().textures[14].used) << "a missing face keeps its place";
    EXPECT_EQ(e().textures[14].glId, 0u);
    EXPECT_EQ(loadTexture(e(), "sky_top", GL_REPEAT), 6);

    std::filesystem::remove(file("sky_top.png"));
    std::filesystem::copy_file(file("sky_back.png"), file("other_back.png"));
    EXPECT_EQ(loadSkyTextures(e(), "other"), 0) << "no top face";
    EXPECT_FALSE(e().textures[18].used);
    EXPECT_FALSE(e().textures[22].used);
}

}  // namespace
