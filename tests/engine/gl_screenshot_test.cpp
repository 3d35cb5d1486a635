// Screenshots on a real context: a file that cannot be written leaves
// nothing behind. (The "save" command's files are read back in the scene
// command tests, which drive it.)
#include <cstdio>
#include <filesystem>

#include "engine/screenshot.h"
#include "tests/support/headless_gl_fixture.h"

namespace {

using GlScreenshot = HeadlessGlTest;

TEST_F(GlScreenshot, FailedScreenshotLeavesNoFile) {
    std::snprintf(e().dataFolder, sizeof e().dataFolder, "%s/missing/", dataFolder.c_str());
    EXPECT_FALSE(saveScreenshot(e()));
    EXPECT_TRUE(std::filesystem::is_empty(dataFolder));
}

}  // namespace
