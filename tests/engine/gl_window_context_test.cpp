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

// The sample count the command line asks for decides the window's format;
// one the driver has no format for makes a window without multisampling,
// and the switch says so. Without --samples, the software renderer these
// tests run on gets no multisampling.
TEST(GlWindowContext, SamplesFromTheCommandLineOrNoneOnASoftwareRenderer) {
    struct Case {
        int option;  // --samples, -1 when not given
        bool multisample;
        bool refused;
    } cases[] = {{2, true, false}, {64, false, true}, {0, false, false}, {-1, false, false}};
    for (const Case& c : cases) {
        auto e = std::make_unique<Engine>();
        // The command line's range stops at 16; 64 tests a refusal by the driver.
        e->options.samples = c.option;
        testing::internal::CaptureStderr();
        bool made = createWindowAndContext(*e);
        std::string printed = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(made) << c.option;
        ASSERT_TRUE(softwareRenderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER))))
            << "these tests expect Mesa's software renderer";
        EXPECT_EQ(e->multisample, c.multisample) << c.option;
        EXPECT_EQ(printed.find("using one sample") != std::string::npos, c.refused) << printed;
        GLint buffers = -1;
        glGetIntegerv(GL_SAMPLE_BUFFERS, &buffers);
        EXPECT_EQ(buffers, c.multisample ? 1 : 0) << c.option;
        destroyWindowAndContext(*e);
    }
}

TEST(GlWindowContext, SoftwareRenderersAreKnownByName) {
    struct Case {
        const char* renderer;
        bool software;
    } cases[] = {{"llvmpipe (LLVM 15.0.6, 256 bits)", true},
                 {"softpipe", true},
                 {"Mesa DRI Intel(R) Software Rasterizer", true},
                 {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},
                 {"", false},
                 {nullptr, false}};
    for (const Case& c : cases)
        EXPECT_EQ(softwareRenderer(c.renderer), c.software) << (c.renderer ? c.renderer : "null");
}

}  // namespace
