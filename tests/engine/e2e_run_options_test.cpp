// End to end: a bad command line ends the engine with status 2 and a usage
// line before any window is made (the runs have no X display to make one).
#include "tests/support/headless_run.h"

namespace {

class BadOptions : public HeadlessRun {};

TEST_F(BadOptions, EndWithAUsageLineAndStatus2BeforeAWindow) {
    writeFile("plain", "not a folder");
    const std::vector<std::vector<std::string>> cases = {
        {"--fixed-step", "0"},
        {"--fixed-step", "-20"},
        {"--frames", "ten"},
        {"--seed", "x"},
        {"--record", folder + "plain/frames"},
        {"--headless", "--wobble"},
        {"--record", "--hash"},
    };
    for (const auto& words : cases) {
        options = words;
        startWithEnvironment(environmentWithoutDisplay());
        EXPECT_EQ(waitExit(std::chrono::seconds(20)), 2) << words[0];
        EXPECT_NE(standardError().find("usage: tessark"), std::string::npos) << standardError();
    }
}

TEST_F(BadOptions, WithoutAnOffscreenDriverAHeadlessRunEndsWithStatus1) {
    writeFile("script.txt", "scene stop;\n");
    options = {"--headless", "--frames", "1"};
    std::vector<std::string> env = environmentWithoutDisplay();
    // An off-screen driver that cannot start: no EGL platform to load.
    env.push_back("EGL_PLATFORM=none");
    env.push_back("SDL_VIDEO_EGL_DRIVER=/nonexistent/libEGL.so");
    startWithEnvironment(env);
    EXPECT_EQ(waitExit(std::chrono::seconds(20)), 1);
    const std::string err = standardError();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace
