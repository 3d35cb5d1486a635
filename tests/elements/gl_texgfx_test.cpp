// Texture views on a real context: views with bad objects, slots or targets
// render nothing; a render fits the window and puts back everything the
// frame after it relies on; a cube view hides its own object.
#include <GL/gl.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "elements/texgfx.h"
#include "engine/command_entry.h"
#include "engine/frame.h"
#include "models/object.h"
#include "script/command.h"
#include "tests/resources/test_images.h"
#include "tests/support/handled_command.h"
#include "tests/support/headless_gl_fixture.h"
#include "view/camera.h"

namespace {

// Drives views, which draw the scene into a texture or a cube map, through script commands and
// whole frames on a real GL context. The helpers build the scene first: a solid image goes into
// the texture table, a quad may wear it, and a view is bound to that quad and activated. Frames
// then advance a shared clock by 20 ms each, and a test tells whether a view rendered from its
// nextRender or from the engine's viewsRendered count. Results are judged by reading the texture
// back from GL or by comparing whole frames. Slots are often written as literals 0 and 1, so the
// order in which views are created matters.
class GlTexView : public HeadlessGlTest {
protected:
    void SetUp() override {
        HeadlessGlTest::SetUp();
        // Two triangles share the diagonal from corner 1 to corner 3, and each corner takes the
        // texture coordinate of its own number, so an image covers the quad exactly once. The
        // object has a single surface, number 0, which the case with surface 1 relies on.
        std::ofstream(dataFolder + "/tquad.obj") << "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n"
                                                    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                                    "f 1/1 2/2 3/3\nf 1/1 3/3 4/4\n";
    }
    // Arguments left out reach the command as 0, so a call names only the leading values it cares
    // about.
    int32_t run(uint8_t category, const char* name, float index, float a = 0, float b = 0, float c = 0,
                float d = 0) {
        return runHandled(e(), category, name, index, {a, b, c, d});
    }
    void frame() {
        // A fatal failure here returns from this helper alone; the calling test carries on. The
        // clock moves before the frame begins, so the first frame of a test runs at 1020.
        ASSERT_TRUE(frameBeginAt(e(), clock += 20));
        frameDraw();
        frameEnd();
        EXPECT_EQ(e().glStateFaults, 0) << (e().glStateCulprit ? e().glStateCulprit : "");
    }
    // A solid image loaded into the texture table; its slot.
    int32_t texture(const char* name, Rgba c, int size = 64) {
        EXPECT_TRUE(writeSolid(dataFolder + "/" + name + ".png", size, size, c));
        return run(CATEGORY_LOAD, name, -1);
    }
    // An active textured quad at script (x, 0, z) in diffuse (r, g, b); its slot.
    int32_t quad(float x, float z, int32_t tex, float r = 1, float g = 1, float b = 1) {
        const float q = static_cast<float>(run(CATEGORY_LOAD, "tquad", -1));
        run(CATEGORY_OBJECT, "diffuse", q, r, g, b);
        // With tex 0 the command is never sent and the quad stays without a base texture, which
        // the untextured case and the plain coloured quads need.
        if (tex != 0) run(CATEGORY_OBJECT, "texture", q, static_cast<float>(tex));
        run(CATEGORY_OBJECT, "position", q, x, 0, z);
        run(CATEGORY_OBJECT, "active", q, 1);
        return static_cast<int32_t>(q);
    }
    // An active view of object `object` that renders from the origin.
    cTexgfx& view(int32_t object) {
        const int32_t slot = run(CATEGORY_NEW, "cTexgfx", static_cast<float>(object));
        run(CATEGORY_TEXGFX, "position", static_cast<float>(slot), 0, 0, 0);
        run(CATEGORY_TEXGFX, "active", static_cast<float>(slot), 1);
        return *e().texViews[slot];
    }
    // Level 0 of a 2D texture or cube face as RGB rows.
    std::vector<unsigned char> read(GLenum target, GLenum face, int32_t slot) {
        // The size comes from the table at the time of the call, so a texture that was rebuilt
        // smaller is read at its new size.
        const TextureSlot& t = e().textures[slot];
        std::vector<unsigned char> pixels(static_cast<size_t>(t.width) * t.height * 3);
        // For a cube map the two enums differ: binding takes the whole map's target, while the
        // image query takes one face. For a flat texture both are GL_TEXTURE_2D.
        glBindTexture(target, t.glId);
        // The buffer holds exactly width * 3 bytes a row. GL's default alignment of 4 would pad
        // rows whose length is no multiple of 4 and write past its end.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(face, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(target, 0);
        return pixels;
    }
    int32_t clock = 1000;
};

TEST_F(GlTexView, BadObjectsSurfacesMaterialsSlotsAndTargetsRenderNothing) {
    const int32_t spare = texture("spare", {9, 9, 9, 255});
    const int32_t base = texture("base", {200, 0, 0, 255});
    const float q = static_cast<float>(quad(0, 10, base));
    const float bare = static_cast<float>(quad(-3, 10, 0));
    // The target number selects what is rendered into: 0 is the object's base texture, 999 the
    // cube map, and 1000 + n the fixed slot n, so 1255 means slot 255. Plain 1000 does not mean
    // slot 0 but the base texture again.
    const struct {
        const char* what;
        float object, surface, material, target;
        bool renders;
    } cases[] = {
        {"the base texture", q, 0, 0, 0, true},
        {"a fixed slot", q, 0, 0, 1000.0f + static_cast<float>(spare), true},
        {"an empty object slot", q + 5, 0, 0, 0, false},
        {"a surface past the last", q, 1, 0, 0, false},
        {"a negative surface", q, -1, 0, 0, false},
        {"a material past the last", q, 0, 9, 0, false},
        {"a negative material", q, 0, -1, 0, false},
        {"slot 255, past the table", q, 0, 0, 1255, false},
        {"1000: the base texture too", q, 0, 0, 1000, true},
        {"no base texture: slot 0, the font's", bare, 0, 0, 0, false},
        {"a free slot", q, 0, 0, 1200, false},
        {"no light texture", q, 0, 0, 2, false},
        {"a cube view without a cube map", q, 0, 0, 999, false},
    };
    frame();
    for (const auto& c : cases) {
        // Each round deletes its view at the end, so the new one gets slot 0 again and the
        // constant below stays right. Object 0 is only a starting value that defobj replaces.
        cTexgfx& v = view(0);
        const float slot = 0;
        run(CATEGORY_TEXGFX, "defobj", slot, c.object, c.surface, c.material);
        run(CATEGORY_TEXGFX, "target", slot, c.target);
        // Taken after the setup commands, so that a later difference can only come from the two
        // frames. A skipped view must leave its nextRender untouched.
        const int32_t before = v.nextRender;
        frame();
        frame();
        EXPECT_EQ(v.nextRender != before, c.renders) << c.what;
        EXPECT_FALSE(e().renderingView);
        run(CATEGORY_DELETE, "cTexgfx", slot);
    }
    EXPECT_EQ(e().textures[base].width, 64) << "a texture that fits is kept";
}

// Drawn straight into through a framebuffer object, a texture larger than
// the window keeps its size and is rendered into whole; through the back
// buffer (the capability switched off) it is rebuilt to fit the window.
TEST_F(GlTexView, ATextureLargerThanTheWindowKeepsItsSizeOnlyInAFramebuffer) {
    ASSERT_TRUE(e().framebufferObjects) << "the driver has framebuffer objects";
    run(CATEGORY_SCENE, "color", 0, 0, 1);
    const int32_t big = texture("big", {255, 0, 0, 255}, 1024);
    cTexgfx& v = view(quad(0, 10, big));
    // The order matters: the copy pass leaves the texture at 512, while the framebuffer pass has
    // to start from the 1024 it was loaded with.
    for (bool framebuffer : {true, false}) {
        SCOPED_TRACE(framebuffer ? "framebuffer object" : "copy");
        e().framebufferObjects = framebuffer;
        const int32_t rendered = e().viewsRendered;
        frame();
        frame();
        // The second pass starts with a texture the first one already filled with blue, so the
        // colour checks below would prove little without a new render.
        ASSERT_GT(e().viewsRendered, rendered) << "rendered";
        const TextureSlot& t = e().textures[big];
        const int side = framebuffer ? 1024 : 512;  // copy: the largest power of two within 800
        EXPECT_EQ(t.width, side);
        EXPECT_EQ(t.height, side);
        const std::vector<unsigned char> pixels = read(GL_TEXTURE_2D, GL_TEXTURE_2D, big);
        const size_t last = pixels.size() - 3;
        // Offset 0 is the first texel and the last three bytes are the opposite corner. Both were
        // loaded red, so blue in both shows that the render reached the whole image.
        for (size_t p : {size_t{0}, last}) {
            EXPECT_EQ(pixels[p], 0) << p;
            EXPECT_EQ(pixels[p + 2], 255) << "the clear colour of the render, corner " << p;
        }
    }
    (void)v;
}

// The same views rendered through a framebuffer object and through the
// back buffer: a flat view and a cube face agree within a few levels.
TEST_F(GlTexView, FramebufferAndCopyRendersAgree) {
    for (const char* face : {"_right", "_left", "_top", "_bottom", "_back", "_front"})
        ASSERT_TRUE(writeSolid(dataFolder + "/CUBEMAP" + face + ".png", 64, 64, {0, 0, 0, 255}));
    run(CATEGORY_SCENE, "cubemap", 0);
    run(CATEGORY_SCENE, "color", 0.2f, 0.1f, 0.3f);
    // 256 fits within the 800 high window, so the copy path does not shrink it and both pictures
    // have the same number of bytes to compare.
    const int32_t flat = texture("flat", {255, 0, 0, 255}, 256);
    quad(-2, 10, 0, 0, 1, 0);
    quad(2, 12, 0, 0, 0.5f, 1);
    view(quad(0, 30, flat));
    const int32_t own = quad(0, 40, 0, 1, 1, 0);
    view(own);
    // The flat view was created first and holds slot 0, so slot 1 here is the view of the yellow
    // quad.
    run(CATEGORY_TEXGFX, "position", 1, 1, 1, 1);
    run(CATEGORY_TEXGFX, "target", 1, 999);
    std::vector<unsigned char> pictures[2][2];
    for (int k = 0; k < 2; ++k) {
        e().framebufferObjects = k == 0;
        const int32_t rendered = e().viewsRendered;
        frame();
        frame();
        // Two views are set up, so fewer than two new renders would leave a picture from before
        // this pass in the comparison.
        ASSERT_GE(e().viewsRendered, rendered + 2);
        pictures[k][0] = read(GL_TEXTURE_2D, GL_TEXTURE_2D, flat);
        pictures[k][1] = read(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, e().cubeMapSlot);
    }
    for (int which = 0; which < 2; ++which) {
        const auto& a = pictures[0][which];
        const auto& b = pictures[1][which];
        ASSERT_EQ(a.size(), b.size());
        int far = 0, lit = 0;
        for (size_t p = 0; p < a.size(); ++p) {
            // Bytes are compared, not pixels. Both operands are promoted to int, so a negative
            // difference is handled by abs instead of wrapping.
            far += std::abs(a[p] - b[p]) > 4;
            // The clear colour comes to about 51, 26 and 77, all below 100, so the background does
            // not count as lit and a render without any object fails.
            lit += a[p] > 100;
        }
        EXPECT_GT(lit, 0) << "the render shows the scene, view " << which;
        // One byte in 200 may differ, which leaves room for edges that rasterize differently: 983
        // of the flat view's 196608 bytes and 61 of the cube face's 12288.
        EXPECT_LE(far, static_cast<int>(a.size() / 200)) << "levels apart beyond 4, view " << which;
    }
}

TEST_F(GlTexView, AWindowWithAZeroSideSkipsTheRender) {
    const int32_t tex = texture("tex", {255, 0, 0, 255});
    cTexgfx& v = view(quad(0, 10, tex));
    frame();
    const int32_t next = v.nextRender;
    run(CATEGORY_SCENE, "size", 1200, 0);
    // Sets the engine's clock directly, as no frame runs here, and keeps the fixture's clock in
    // step with it.
    e().clock = clock += 100;
    EXPECT_FALSE(renderTextureView(e(), v));
    // The refused render must not move nextRender. The call after the size is restored succeeds at
    // the same clock, which shows that the view was due all along and only the zero height held it
    // back.
    EXPECT_EQ(v.nextRender, next);
    run(CATEGORY_SCENE, "size", 1200, 800);
    EXPECT_TRUE(renderTextureView(e(), v));
}

// Everything a render changes is put back: the frame drawn after views of
// both kinds (one with a field of view of its own) equals the frame drawn
// without them.
TEST_F(GlTexView, TheFrameAfterAViewRenderIsTheFrameWithoutIt) {
    const Rgba black{0, 0, 0, 255};
    for (const char* face : {"_right", "_left", "_top", "_bottom", "_back", "_front"})
        ASSERT_TRUE(writeSolid(dataFolder + "/CUBEMAP" + face + ".png", 64, 64, black));
    run(CATEGORY_SCENE, "cubemap", 0);
    ASSERT_NE(e().cubeMapSlot, 0);
    const int32_t spare = texture("spare", {9, 9, 9, 255});
    const int32_t q = quad(0, 10, texture("red", {255, 0, 0, 255}));
    quad(2.5f, 12, 0, 0, 1, 0);
    // Moves the camera away from its defaults, so a render that put back default values instead of
    // the frame's own would show in the comparison.
    run(CATEGORY_SCENE, "position", 0.5f, -0.25f, 1);
    run(CATEGORY_SCENE, "rotation", 2, -3, 1);
    struct Picture {
        // The size has to be given in parentheses; in braces it would be taken as the value of a
        // single element.
        std::vector<unsigned char> pixels = std::vector<unsigned char>(1200 * 800 * 3);
        float projection[16], cameraPos[3], fov;
        GLint viewport[4];
        int32_t filterMode;
        bool trilinear, multisample;
    };
    auto picture = [&] {
        Picture p;
        frame();
        // An ASSERT macro returns without a value and would not compile in a lambda that returns a
        // Picture.
        EXPECT_TRUE(frameBeginAt(e(), clock += 20));
        frameDraw();
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // The picture and the matrices are read before frameEnd, because a buffer swap leaves the
        // back buffer's contents undefined.
        glReadPixels(0, 0, 1200, 800, GL_RGB, GL_UNSIGNED_BYTE, p.pixels.data());
        glGetFloatv(GL_PROJECTION_MATRIX, p.projection);
        glGetIntegerv(GL_VIEWPORT, p.viewport);
        std::copy(e().cameraPos, e().cameraPos + 3, p.cameraPos);
        p.fov = e().fov;
        p.filterMode = e().filterMode;
        p.trilinear = e().trilinear;
        p.multisample = glIsEnabled(GL_MULTISAMPLE);
        frameEnd();
        return p;
    };
    // Taken before any view exists; it is the reference for the second picture.
    const Picture plain = picture();
    cTexgfx& flat = view(q);
    run(CATEGORY_TEXGFX, "angle", 0, 30, 150, 0);
    run(CATEGORY_TEXGFX, "reflect", 0, 0, 0, 25);
    // Renders into a texture no quad wears. Rendering into the red one would change the quad's
    // look, and the pictures would differ even with all state restored.
    run(CATEGORY_TEXGFX, "target", 0, 1000.0f + static_cast<float>(spare));
    cTexgfx& cube = view(q);
    run(CATEGORY_TEXGFX, "target", 1, 999);
    const int32_t flatBefore = flat.nextRender, cubeBefore = cube.nextRender;
    const Picture viewed = picture();
    EXPECT_NE(flat.nextRender, flatBefore) << "the 2D view rendered";
    EXPECT_NE(cube.nextRender, cubeBefore) << "the cube view rendered";
    EXPECT_TRUE(plain.pixels == viewed.pixels) << "the frame's picture";
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(viewed.projection[i], plain.projection[i]) << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(viewed.viewport[i], plain.viewport[i]) << i;
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(viewed.cameraPos[i], plain.cameraPos[i]) << i;
    EXPECT_FLOAT_EQ(viewed.fov, plain.fov);
    EXPECT_EQ(viewed.filterMode, plain.filterMode);
    EXPECT_EQ(viewed.trilinear, plain.trilinear);
    EXPECT_EQ(viewed.multisample, plain.multisample);
    EXPECT_EQ(e().windowWidth, 1200);
    EXPECT_EQ(e().windowHeight, 800);
}

// The cube view's camera stands at the frame's camera (factors 1, 1, 1) and
// its -z face looks down the script's +z at its own red quad, with a green
// one beside it.
TEST_F(GlTexView, ACubeViewDoesNotSeeItsOwnObject) {
    for (const char* face : {"_right", "_left", "_top", "_bottom", "_back", "_front"})
        ASSERT_TRUE(writeSolid(dataFolder + "/CUBEMAP" + face + ".png", 64, 64, {0, 0, 0, 255}));
    run(CATEGORY_SCENE, "cubemap", 0);
    const int32_t own = quad(0, 10, 0, 1, 0, 0);
    // A cube face sees 90 degrees, so at distance 10 it spans 10 units to each side. This quad,
    // from x = 2 to 4, and the view's own, from -1 to 1, both lie well inside and do not overlap.
    quad(3, 10, 0, 0, 1, 0);
    cTexgfx& v = view(own);
    run(CATEGORY_TEXGFX, "position", 0, 1, 1, 1);
    run(CATEGORY_TEXGFX, "target", 0, 999);
    frame();
    frame();
    ASSERT_NE(v.nextRender, 1010) << "rendered";
    // The object is hidden only while its view renders; left inactive, it would vanish from the
    // frame itself.
    EXPECT_TRUE(e().objects[own]->active) << "shown again";
    const std::vector<unsigned char> face =
        read(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, e().cubeMapSlot);
    int red = 0, green = 0;
    for (size_t p = 0; p + 2 < face.size(); p += 3) {
        red += face[p] > 128 && face[p + 1] < 64;
        green += face[p + 1] > 128 && face[p] < 64;
    }
    // Without this check an empty or black face would pass the test for no red.
    EXPECT_GT(green, 0) << "the face shows the scene";
    EXPECT_EQ(red, 0) << "but not the view's own object";
}

}  // namespace
