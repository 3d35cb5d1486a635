// Native model format with real texture files on a real context: light maps
// of the baker found by name whatever their case, texture names kept inside
// the data folder, and no texture loaded by a file that is rejected.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "models/native_format.h"
#include "models/object.h"
#include "resources/texture_bank.h"
#include "tests/models/native_file_builder.h"
#include "tests/resources/test_images.h"
#include "tests/support/headless_gl_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// The destructor releases the mesh, so a test that leaves early through a failed ASSERT still
// frees it. A name longer than modelName is cut to fit.
struct Object : cObject {
    explicit Object(const char* model) { std::snprintf(modelName, sizeof modelName, "%s", model); }
    ~Object() { releaseMesh(*this); }
};

class GlNativeFormat : public HeadlessGlTest {
protected:
    // The temporary stream is destroyed at the end of its statement, which flushes and closes the
    // file, so the returned path can be read at once.
    std::string writeModel(const std::string& name, const nativefile::Model& model) {
        std::vector<uint8_t> bytes = nativefile::build(model);
        std::string path = dataFolder + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // Compared before and after a read, since the engine may already hold textures of its own.
    int usedSlots() {
        int n = 0;
        for (const TextureSlot& t : e().textures) n += t.used;
        return n;
    }
};

// Three vertices, so valid indices run from 0 to 2. It has no material yet; the tests append
// those.
nativefile::Surface triangleSurface() {
    nativefile::Surface s;
    s.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    s.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    return s;
}

// One face over vertices 0, 1 and 2, so it needs a surface with at least three vertices.
nativefile::Material triangle(const std::string& texture) {
    nativefile::Material m;
    m.texture = texture;
    m.indices = {0, 1, 2};
    m.faceNormals = {0, 0, 1};
    return m;
}

// A light map's name joins model, surface and material number without padding: surface 1, material
// 12 of "tower" gives tower_112_LITE. The file on disk ends in lower case, so an exact-case lookup
// would miss it on a case-sensitive file system.
TEST_F(GlNativeFormat, BakerLightMapIsFoundWhateverItsCase) {
    ASSERT_TRUE(writeSolid(dataFolder + "/brick.png", 8, 8, {200, 10, 10, 255}));
    ASSERT_TRUE(writeSolid(dataFolder + "/tower_112_lite.png", 8, 8, {10, 200, 10, 255}));
    nativefile::Model model;
    model.surfaces = {triangleSurface(), triangleSurface()};
    for (int m = 0; m <= 12; ++m) model.surfaces[1].materials.push_back(triangle(""));
    model.surfaces[1].materials[12] = triangle("brick");
    model.surfaces[1].materials[12].lightMap.assign(12, 3);

    Object o("tower");
    ASSERT_EQ(readNativeModel(e(), o, writeModel("tower.gfx", model).c_str()), 1);
    const Material& m = o.surfaces[1].materials[12];
    // ASSERT rather than EXPECT, because the value is used as an index into the texture table
    // next.
    ASSERT_GT(m.baseTexture, 0);
    EXPECT_STREQ(e().textures[m.baseTexture].name, "brick");
    ASSERT_GT(m.lightTexture, 0);
    EXPECT_STREQ(e().textures[m.lightTexture].name, "tower_112_LITE");
    EXPECT_NE(e().textures[m.lightTexture].glId, 0u);
}

TEST_F(GlNativeFormat, TextureNamesFromTheFileStayInsideTheDataFolder) {
    TempFolder outsideFolder("tessark-outside");
    ASSERT_TRUE(outsideFolder.made());
    std::string outside = outsideFolder.path();
    // The image has to exist, or the names expected to fail would do so merely for want of a file.
    ASSERT_TRUE(writeSolid(outside + "/secret.png", 8, 8, {1, 2, 3, 255}));
    std::filesystem::create_directory(dataFolder + "/sub");
    ASSERT_TRUE(writeSolid(dataFolder + "/sub/brick.png", 8, 8, {4, 5, 6, 255}));
    std::string folderName = std::filesystem::path(outside).filename().string();
    // "sub/../../" goes one folder down and two up, so it ends where the plain "../" does. The
    // last two names show that a backslash separates folders and that case is ignored there too.
    struct Case {
        std::string name;
        bool found;
    } cases[] = {{"../" + folderName + "/secret", false},
                 {outside + "/secret", false},
                 {"sub/../../" + folderName + "/secret", false},
                 {"sub\\brick", true},
                 {"SUB\\BRICK", true}};
    nativefile::Model model;
    model.surfaces = {triangleSurface()};
    // Material i takes its name from cases[i]; the check at the end relies on this order.
    for (const Case& c : cases) model.surfaces[0].materials.push_back(triangle(c.name));

    Object o("room");
    // A name that is refused does not reject the model: the read still returns 1 and the material
    // keeps baseTexture 0.
    ASSERT_EQ(readNativeModel(e(), o, writeModel("room.gfx", model).c_str()), 1);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(o.surfaces[0].materials[i].baseTexture != 0, cases[i].found) << cases[i].name;
}

TEST_F(GlNativeFormat, RejectedFileLoadsNoTexture) {
    // Both images are present, so a texture loaded before the indices are checked would show up in
    // the counts below.
    ASSERT_TRUE(writeSolid(dataFolder + "/brick.png", 8, 8, {200, 10, 10, 255}));
    ASSERT_TRUE(writeSolid(dataFolder + "/room_00_lite.png", 8, 8, {10, 200, 10, 255}));
    nativefile::Model bad = nativefile::fixture();
    bad.surfaces[1].materials[0].indices[2] = 3;  // the wall has three vertices
    int used = usedSlots();
    Object o("room");
    EXPECT_EQ(readNativeModel(e(), o, writeModel("room.gfx", bad).c_str()), 0);
    // The count catches a texture loaded under any name, the lookup below only "brick".
    EXPECT_EQ(usedSlots(), used);
    EXPECT_EQ(findTexture(e(), "brick"), -1);
    EXPECT_EQ(o.surfaces, nullptr);

    // The same file made consistent loads both textures.
    ASSERT_EQ(readNativeModel(e(), o, writeModel("room.gfx", nativefile::fixture()).c_str()), 1);
    EXPECT_EQ(usedSlots(), used + 2);
    EXPECT_GT(findTexture(e(), "brick"), 0);
    EXPECT_GT(findTexture(e(), "room_00_LITE"), 0);
}

}  // namespace
