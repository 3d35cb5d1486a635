// Cube maps and sky boxes on a real context: the faces mirrored or flipped
// as they are uploaded, a missing face, and six consecutive sky slots.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "resources/cube_maps.h"
#include "resources/texture_bank.h"
#include "tests/resources/gl_textures_fixture.h"
#include "tests/resources/test_images.h"

namespace {

// Face image with a distinct colour in each quadrant.
Rgba quadrant(int x, int y) {
    // The split at 32 assumes 64 x 64 images. Four different corners make a mirrored row and a
    // flipped column tell apart.
    bool right = x >= 32, bottom = y >= 32;
    if (!bottom) return right ? Rgba{0, 255, 0, 255} : Rgba{255, 0, 0, 255};  // top: green, red
    return right ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 255, 255};           // bottom: white, blue
}

TEST_F(GlTextures, CubeMapFacesAreMirroredOrFlipped) {
    for (const char* face : {"_right", "_left", "_top", "_bottom", "_back", "_front"})
        ASSERT_TRUE(writeImage(file(std::string("CUBEMAP") + face + ".png"), 64, 64, 24, quadrant));
    // A setting to recognise afterwards: loading must leave mode 6 and trilinear as they were.
    setTextureFilter(e(), 6);
    // Passing true also makes the new map the current one in cubeMapSlot; the second load below
    // passes false and must leave that alone.
    int slot = loadCubeMap(e(), "CUBEMAP", true);
    ASSERT_NE(slot, 0);
    EXPECT_EQ(e().cubeMapSlot, slot);
    char name[32];
    std::snprintf(name, sizeof name, "CUBEMAP%d", slot);
    EXPECT_STREQ(e().textures[slot].name, name);
    EXPECT_EQ(e().filterMode, 6) << "the filter settings come back";
    EXPECT_TRUE(e().trilinear);
    // texels() is then called with face targets, which refer to the cube map bound here.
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
    // Without mirroring, the bottom row would run from blue to white; the side faces expect white
    // to blue. The top and bottom faces expect red to green, the image's top row in its own order,
    // so they are flipped vertically and not mirrored.
    for (const Face& f : faces) {
        // Three bytes per texel, so the last texel of the first row starts at 63 * 3 = 189.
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

// Five of the six faces exist; only the front is absent.
TEST_F(GlTextures, CubeMapWithAMissingFaceLeavesNoSlotUsed) {
    for (const char* face : {"_right", "_left", "_top", "_bottom", "_back"})
        ASSERT_TRUE(writeImage(file(std::string("CUBEMAP") + face + ".png"), 64, 64, 24, quadrant));
    setTextureFilter(e(), 6);
    EXPECT_EQ(loadCubeMap(e(), "CUBEMAP", true), 0);
    // The search starts at 1 because slot 0 is the failure result.
    for (int s = 1; s < textureSlotCapacity; ++s) ASSERT_FALSE(e().textures[s].used) << s;
    EXPECT_EQ(e().filterMode, 6);
    EXPECT_TRUE(e().trilinear);
    EXPECT_EQ(e().cubeMapSlot, 0);
    e().envMaps = false;
    // With the sixth face in place the set is complete, so only the switch can be the cause of the
    // 0 below.
    ASSERT_TRUE(writeImage(file("CUBEMAP_front.png"), 64, 64, 24, quadrant));
    EXPECT_EQ(loadCubeMap(e(), "CUBEMAP", true), 0) << "environment maps switched off";
}

TEST_F(GlTextures, SkyFacesLandInSixConsecutiveSlots) {
    // This is also the slot order: top is first + 0, left first + 2, front first + 5.
    const char* faces[] = {"_top", "_bottom", "_left", "_right", "_back", "_front"};
    for (const char* f : faces)
        ASSERT_TRUE(writeSolid(file(std::string("sky") + f + ".png"), 64, 64, {5, 5, 5, 255}));
    // Leaves slot 4 as a single gap, too small for a sky, with the free run starting at 6.
    for (int s : {1, 2, 3, 5}) occupy(s);
    ASSERT_EQ(loadTexture(e(), "sky_left", GL_REPEAT), 4) << "a face loaded before, alone";
    int first = loadSkyTextures(e(), "sky");
    // The sky takes slots 6 to 11 and loads its own left face into 8, although sky_left is already
    // in slot 4.
    ASSERT_EQ(first, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(std::string(e().textures[first + i].name), std::string("sky") + faces[i]);

    std::filesystem::remove(file("sky_left.png"));
    EXPECT_EQ(loadSkyTextures(e(), "sky"), first) << "a sky loaded is found again, not read";
    // A second copy would have started at slot 12, right behind the first.
    EXPECT_FALSE(e().textures[12].used);
    deleteSkyTextures(e(), first, "sky");
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(e().textures[first + i].used) << first + i;
    EXPECT_TRUE(e().textures[4].used) << "the face loaded alone is not the sky's";

    // The left image is gone from disk by now, so this load has to read the files again and do
    // without it.
    int again = loadSkyTextures(e(), "sky");
    ASSERT_EQ(again, 6);
    EXPECT_TRUE(e().textures[8].used) << "a missing face keeps its place";
    EXPECT_EQ(e().textures[8].glId, 0u);
    EXPECT_EQ(loadSkyTextures(e(), "sky"), again) << "found again with its missing face";
    // A single face can be found by name inside a loaded sky: top is in slot 6.
    EXPECT_EQ(loadTexture(e(), "sky_top", GL_REPEAT), 6);

    std::filesystem::remove(file("sky_top.png"));
    std::filesystem::copy_file(file("sky_back.png"), file("other_back.png"));
    // Only the back face of this sky exists. A missing left face was tolerated above, but a
    // missing top face refuses the whole sky.
    EXPECT_EQ(loadSkyTextures(e(), "other"), 0) << "no top face";
    // The next free run would be 12 to 17, with the back face at 12 + 4 = 16; both ends of the
    // attempt must be free again.
    EXPECT_FALSE(e().textures[12].used);
    EXPECT_FALSE(e().textures[16].used);
}

}  // namespace
