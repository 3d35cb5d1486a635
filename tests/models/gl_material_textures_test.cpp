// The textures of a model material on a real context: the named image and
// its companions (specular, bump and light maps) as the switches allow.
#include "models/material_textures.h"
#include "models/object.h"
#include "tests/resources/gl_textures_fixture.h"
#include "tests/resources/test_images.h"

namespace {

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

}  // namespace
