// The window and context the engine starts with: client area, viewport, the
// OpenGL state the rest of the engine assumes, and the capability switches.
#include <GL/gl.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/window_context.h"
#include "tests/support/gl_fixture.h"

namespace {

using GlStartup = GlEngineTest;

TEST_F(GlStartup, WindowViewportAndDefaultState) {
    EXPECT_EQ(e().windowWidth, 1200);
    EXPECT_EQ(e().windowHeight, 800);
    EXPECT_EQ(e().viewport[0], 0);
    EXPECT_EQ(e().viewport[2], 1200);
    EXPECT_EQ(e().viewport[3], 800);
    EXPECT_TRUE(std::strlen(e().dataFolder) > 0 && e().dataFolder[std::strlen(e().dataFolder) - 1] == '/')
        << "the data folder gets its trailing slash";

    GLint v = 0;
    glGetIntegerv(GL_FRONT_FACE, &v);
    EXPECT_EQ(v, GL_CW);
    glGetIntegerv(GL_DEPTH_FUNC, &v);
    EXPECT_EQ(v, GL_LEQUAL);
    glGetIntegerv(GL_SHADE_MODEL, &v);
    EXPECT_EQ(v, GL_FLAT);
    glGetIntegerv(GL_BLEND_DST, &v);
    EXPECT_EQ(v, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_FOG)) << "equal fog range: fog off";
    EXPECT_FALSE(e().fogOn);
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    EXPECT_GE(bits, 8);
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    EXPECT_GE(bits, 16);
    // llvmpipe offers every extension the engine looks for.
    EXPECT_TRUE(e().programsAvailable);
    EXPECT_TRUE(e().anisotropic);
    EXPECT_TRUE(e().normalMaps);
}

}  // namespace

namespace {

// A sample count the driver has no format for: the window is made without
// multisampling, and the switch says so.
TEST(GlWindowContext, RefusedMultisampleFormatClearsTheSwitch) {
    struct Case {
        int samples;
        bool multisample;
    } cases[] = {{2, true}, {64, false}};
    for (const Case& c : cases) {
        auto e = std::make_unique<Engine>();
        e->samples = c.samples;
        testing::internal::CaptureStderr();
        bool made = createWindowAndContext(*e);
        std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(made) << c.samples;
        EXPECT_EQ(e->multisample, c.multisample) << c.samples;
        if (!c.multisample) {
            EXPECT_NE(printed.find("using one sample"), std::string::npos) << printed;
            GLint buffers = -1;
            glGetIntegerv(GL_SAMPLE_BUFFERS, &buffers);
            EXPECT_EQ(buffers, 0);
        }
        destroyWindowAndContext(*e);
    }
}

}  // namespace
