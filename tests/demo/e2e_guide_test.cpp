// End to end: every script example of the user guide, played by the real
// binary on a copy of the build's data folder (the examples use the demo's
// files), each followed by "scene stop;". Each must end with status 0 and
// leave no error on standard output: the commands it shows are commands the
// engine knows.
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/demo/demo_data.h"
#include "tests/demo/guide_examples.h"
#include "tests/support/engine_process.h"

namespace {

class Guide : public EngineProcess {
protected:
    Guide() { reproducible = true; }
};

TEST_F(Guide, EveryExamplePlaysWithoutAnErrorAndStops) {
    copyBuildData(folder);
    std::vector<GuideExample> examples = guideExamples();
    ASSERT_FALSE(examples.empty());
    for (const GuideExample& ex : examples) {
        // A syntax error or an unrecognised command leaves the engine playing
        // without the rest of the script: known as soon as the message is out.
        start(ex.text + "scene stop;\n");
        int status = -1;
        for (auto end = Clock::now() + std::chrono::seconds(60); status == -1 && Clock::now() < end;) {
            status = waitExit(std::chrono::milliseconds(200));
            std::string seen = standardOutput();
            if (seen.find("unrecognized command") != std::string::npos ||
                seen.find("Script error") != std::string::npos)
                break;
        }
        std::string out = standardOutput();
        EXPECT_EQ(status, 0) << "README.md line " << ex.line << ": the example did not reach its end\n"
                             << out;
        EXPECT_EQ(out.find("Script error"), std::string::npos) << "README.md line " << ex.line << ":\n"
                                                               << out;
        EXPECT_EQ(out.find("unrecognized command"), std::string::npos)
            << "README.md line " << ex.line << ":\n"
            << out;
        if (status == -1) {  // still running: end it before the next example
            kill(pid, SIGKILL);
            waitExit(std::chrono::seconds(5));
        }
    }
}

// "tessark --check" on each example and on the demo, in a copy of the
// build's data folder: status 0 and not one finding, warnings included.
TEST_F(Guide, EveryExampleAndTheDemoPassTheChecker) {
    copyBuildData(folder);
    std::vector<GuideExample> examples = guideExamples();
    examples.insert(examples.begin(), {0, ""});  // first the demo's own script.txt
    const std::string out = temp.file("check.txt");
    const std::string command =
        std::string(TESSARK_BINARY) + " --check --data '" + folder + "' >'" + out + "' 2>&1 </dev/null";
    for (const GuideExample& ex : examples) {
        if (ex.line != 0) writeFile("script.txt", ex.text);
        const int status = std::system(command.c_str());
        std::ifstream in(out);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string where = ex.line ? "README.md line " + std::to_string(ex.line) : "the demo";
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << where << ":\n" << text;
        EXPECT_EQ(text, "") << where;
    }
}

// The guide's glTF example draws the demo's banner.glb: its flag covers the
// middle of the screen, and the file is read, not refused.
TEST_F(Guide, GltfExampleDrawsItsModel) {
    copyBuildData(folder);
    std::string example;
    for (const GuideExample& ex : guideExamples())
        if (ex.text.find("load(\"banner\")") != std::string::npos) example = ex.text;
    ASSERT_FALSE(example.empty()) << "README.md has no example that loads banner";
    ASSERT_EQ(play(example + "scene save;\nscene stop;\n"), 0);
    EXPECT_EQ(standardError().find("refused"), std::string::npos) << standardError();
    RGBQUAD c = centre(1);
    EXPECT_GT(c.rgbRed, 150) << "the flag's red or gold stripes";
    EXPECT_LT(c.rgbBlue, 60);
}

}  // namespace
