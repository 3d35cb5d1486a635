// GlEngineTest: the engine started on an empty temporary data folder.
#include "tests/support/gl_fixture.h"

#include <GL/gl.h>

#include "engine/frame_passes.h"
#include "engine/startup.h"

// Starts a real engine on a temporary data folder for each test, with its GL state check switched
// on, and destroys it afterwards. Teardown turns a GL state fault into a test failure.
void GlEngineTest::SetUp() {
    ASSERT_TRUE(temp.made());
    dataFolder = temp.path();
    RunOptions options;
    options.dataFolder = dataFolder.c_str();
    options.headless = headless;
    ASSERT_TRUE(createEngine(options)) << (headless ? "no off-screen surface" : "no window on the display");
    ASSERT_TRUE(engine->running);
    engine->checkGlState = true;
}

void GlEngineTest::TearDown() {
    // This runs before destroyEngine because the check needs the live engine, and the null tests
    // cover a setup that failed early.
    if (!changesGlState && engine && engine->hglrc) {
        const std::string fault = glStateFault();
        if (!fault.empty()) ADD_FAILURE() << fault;
    }
    destroyEngine();
    EXPECT_EQ(engine, nullptr);
}

void GlEngineTest::readPixel(int x, int y, unsigned char rgb[3]) {
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
}

std::string GlEngineTest::glStateFault() const {
    // A fault recorded during the test takes precedence over the state found now.
    if (engine->glStateFaults > 0) return engine->glFirstFault;
    char text[sizeof engine->glFirstFault];
    return describeGlStateFault(*engine, "at the end of the test", text, sizeof text) ? text : "";
}
