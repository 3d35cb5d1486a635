// 3DS material textures on a real context: names cut at the first ".",
// then tried as written, looked up ignoring case and with "\" as a
// separator, and never opened outside the data folder.
#include <filesystem>

#include "models/reader_3ds.h"
#include "tests/models/model_fixtures.h"
#include "tests/resources/test_images.h"
#include "tests/support/headless_gl_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

class Gl3dsTextures : public HeadlessGlTest {
protected:
    void TearDown() override {
        releaseMesh(object);
        HeadlessGlTest::TearDown();
    }
    // Reads a quad whose one material has the texture `name`; its base slot.
    int baseTextureFor(const std::string& name) {
        Bytes f = file3ds(
            {editor({material("m", {textureMap(name)}),
                     namedObject("q", {mesh({quadPoints(), faces(quadTris(), {group("m", {0, 1})})})})})});
        releaseMesh(object);
        EXPECT_EQ(read3dsMemory(e(), object, f.data(), f.size()), 1) << name;
        return object.surfaceCount == 1 && object.surfaces[0].materialCount == 1
                   ? object.surfaces[0].materials[0].baseTexture
                   : -1;
    }
    cObject object;
};

TEST_F(Gl3dsTextures, NamesAreCutAtTheDotAndStayInsideTheDataFolder) {
    ASSERT_TRUE(writeSolid(dataFolder + "/brick.png", 64, 64, {200, 0, 0, 255}));
    std::filesystem::create_directory(dataFolder + "/sub");
    ASSERT_TRUE(writeSolid(dataFolder + "/sub/wall.png", 64, 64, {0, 200, 0, 255}));
    TempFolder outsideFolder("tessark-outside");
    ASSERT_TRUE(outsideFolder.made());
    std::string outside = outsideFolder.path();
    ASSERT_TRUE(writeSolid(outside + "/secret.png", 64, 64, {0, 0, 200, 255}));
    std::string outsideName = outside.substr(outside.rfind('/') + 1);

    int brick = baseTextureFor("BRICK.TGA");
    ASSERT_GT(brick, 0);
    EXPECT_STREQ(e().textures[brick].name, "BRICK") << "looked up without the extension";
    int wall = baseTextureFor("sub\\wall.tga");
    ASSERT_GT(wall, 0);
    EXPECT_STREQ(e().textures[wall].name, "sub\\wall");
    const std::string refused[] = {
        outside + "/secret",                                                         // absolute
        std::string("\\").append(outside, 1, std::string::npos).append("\\secret"),  // absolute, with "\"
        "..\\" + outsideName + "\\secret.png",       // ".." (nothing is left before the dot)
        "sub\\..\\..\\" + outsideName + "\\secret",  // ".." behind a folder
        ".png",                                      // empty once cut
    };
    for (const std::string& name : refused) EXPECT_EQ(baseTextureFor(name), 0) << name;
}

// Exporters name TGA and BMP images, which only the name as written finds;
// the search without extension still wins where it finds something.
TEST_F(Gl3dsTextures, NamesWithTheirOwnExtensionAreFoundLast) {
    ASSERT_TRUE(writeSolid(dataFolder + "/camoufl.tga", 64, 64, {10, 200, 10, 255}, 24, FIF_TARGA));
    ASSERT_TRUE(writeSolid(dataFolder + "/Rock.bmp", 64, 64, {10, 10, 200, 255}, 24, FIF_BMP));
    ASSERT_TRUE(writeSolid(dataFolder + "/both.tga", 64, 64, {200, 10, 10, 255}, 24, FIF_TARGA));
    ASSERT_TRUE(writeSolid(dataFolder + "/both.png", 128, 128, {200, 10, 10, 255}));
    struct Case {
        const char* written;
        const char* slotName;  // null: no texture
    } cases[] = {
        {"CAMOUFL.TGA", "CAMOUFL.TGA"}, {"rock.BMP", "rock.BMP"},    {"both.tga", "both"},
        {"camoufl.bmp", nullptr},       {"camoufl.tga.gz", nullptr},
    };
    for (const Case& c : cases) {
        int slot = baseTextureFor(c.written);
        if (!c.slotName) {
            EXPECT_EQ(slot, 0) << c.written;
            continue;
        }
        ASSERT_GT(slot, 0) << c.written;
        EXPECT_STREQ(e().textures[slot].name, c.slotName);
        EXPECT_EQ(e().textures[slot].width, std::string(c.slotName) == "both" ? 128 : 64) << c.written;
    }
}

}  // namespace
