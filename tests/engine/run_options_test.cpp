// The command line: what each option stores, and every way it is refused.
#include "engine/run_options.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

// The texts the options keep point into `words`: a test that reads them
// keeps its words in a variable.
bool parse(const std::vector<std::string>& words, RunOptions* out, std::string* error = nullptr) {
    // The first entry stands for the program name, so an empty word list still gives an argc of 1.
    // No null pointer closes the array, so the parser must stop at argc.
    std::vector<char*> argv{const_cast<char*>("tessark")};
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    // Zeroed so that the text reads as empty when the parser writes no reason; the refusal test
    // relies on this to notice a missing message.
    char text[256] = {};
    bool ok = parseRunOptions(static_cast<int>(argv.size()), argv.data(), out, text, sizeof text);
    if (error) *error = text;
    return ok;
}

TEST(RunOptions, NoOptionsKeepTheWallClockWindowedRun) {
    RunOptions o;
    ASSERT_TRUE(parse({}, &o));
    EXPECT_EQ(o.dataFolder, nullptr);
    EXPECT_FALSE(o.headless);
    EXPECT_EQ(o.fixedStep, 0u);
    EXPECT_FALSE(o.hasSeed);
    EXPECT_EQ(o.recordFolder, nullptr);
    EXPECT_EQ(o.frameLimit, 0);
    EXPECT_FALSE(o.hashFrames);
    EXPECT_FALSE(o.watch);
    EXPECT_EQ(o.samples, -1) << "the engine chooses";
}

TEST(RunOptions, EveryOptionStoresItsValue) {
    RunOptions o;
    const std::vector<std::string> words = {"--hash",   "--data", "d/",         "--headless", "--fixed-step",
                                            "20",       "--seed", "4294967295", "--record",   "out",
                                            "--frames", "60",     "--watch",    "--samples",  "4"};
    ASSERT_TRUE(parse(words, &o));
    EXPECT_STREQ(o.dataFolder, "d/");
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.fixedStep, 20u);
    EXPECT_TRUE(o.hasSeed);
    // The largest 32-bit value, 2^32 - 1, must survive unchanged; one more, 4294967296, is among
    // the refused cases below.
    EXPECT_EQ(o.seed, 4294967295u);
    EXPECT_STREQ(o.recordFolder, "out");
    EXPECT_EQ(o.frameLimit, 60);
    EXPECT_TRUE(o.hashFrames);
    EXPECT_TRUE(o.watch);
    EXPECT_EQ(o.samples, 4);
    ASSERT_TRUE(parse({"--samples", "0"}, &o));
    // 0 is a real request and must stay distinct from -1, which means the option was not given. A
    // seed of 0 is likewise valid, hence the separate hasSeed.
    EXPECT_EQ(o.samples, 0);
    ASSERT_TRUE(parse({"--seed", "0"}, &o));
    EXPECT_TRUE(o.hasSeed);
    EXPECT_EQ(o.seed, 0u);
}

TEST(RunOptions, BadCommandLinesAreRefusedWithAReason) {
    // Numbers must be plain digits and nothing else: signs, units, exponents, hex and leading
    // blanks are refused, as are values out of range or too big for 64 bits. An option word where
    // a value belongs counts as a missing value, so "--data --headless" fails instead of naming a
    // folder "--headless". Unknown words, bare words and repeated switches fail too.
    const std::vector<std::vector<std::string>> cases = {
        {"--fixed-step", "0"},
        {"--fixed-step", "-5"},
        {"--fixed-step", "20ms"},
        {"--fixed-step", ""},
        {"--fixed-step", "1e3"},
        {"--fixed-step", " 20"},
        {"--fixed-step"},
        {"--frames", "0"},
        {"--frames", "-1"},
        {"--frames", "x"},
        {"--seed", "-1"},
        {"--seed", "4294967296"},
        {"--seed", "0x10"},
        {"--record", ""},
        {"--data"},
        {"--data", "--headless"},
        {"--record", "--hash"},
        {"--bogus"},
        {"frames"},
        {"--hash", "--hash"},
        {"--watch", "--watch"},
        {"--fixed-step", "99999999999999999999"},
        {"--samples", "17"},
        {"--samples", "-1"},
        {"--samples"},
    };
    for (const auto& words : cases) {
        RunOptions o;
        std::string error;
        std::string line;
        // The quotes make an empty word or a leading blank visible in the failure message.
        for (const auto& w : words) line += "'" + w + "' ";
        EXPECT_FALSE(parse(words, &o, &error)) << line;
        EXPECT_FALSE(error.empty()) << line;
    }
}

TEST(RunOptions, TheRecordFolderIsMadeWhenMissingAndMustTakeFiles) {
    TempFolder temp{"tessark-record"};
    ASSERT_TRUE(temp.made());
    char error[256];
    const std::string fresh = temp.file("frames");
    EXPECT_TRUE(prepareRecordFolder(fresh.c_str(), error, sizeof error)) << error;
    struct stat st;
    EXPECT_EQ(stat(fresh.c_str(), &st), 0);
    // The folder now exists from the call above, so this call takes the other path: accepting what
    // is there instead of making it.
    EXPECT_TRUE(prepareRecordFolder(fresh.c_str(), error, sizeof error)) << "an existing folder";

    const std::string file = temp.file("plain");
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_FALSE(prepareRecordFolder(file.c_str(), error, sizeof error)) << "a file, not a folder";
    // Only the last folder of a path is made. Here its parents "a" and "a/b" do not exist either,
    // so the call must fail rather than build the whole chain.
    EXPECT_FALSE(prepareRecordFolder((temp.file("a") + "/b/c").c_str(), error, sizeof error))
        << "two levels missing";
}

}  // namespace
