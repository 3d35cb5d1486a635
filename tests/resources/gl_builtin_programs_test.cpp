// The built-in programs on this driver, and what a rejected one switches off.
#include "resources/builtin_programs.h"
#include "tests/support/headless_gl_fixture.h"

namespace {

using BuiltinPrograms = HeadlessGlTest;

// An entry of -1 means no program, so this needs a driver that accepts all three texts.
TEST_F(BuiltinPrograms, CompileAtStartUp) {
    for (int32_t program : e().builtinPrograms) EXPECT_NE(program, -1);
    EXPECT_TRUE(e().normalMaps);
    EXPECT_TRUE(e().bumpMaps);
}

// Each case rejects one text and leaves two good ones. Losing the light vector program turns
// normal maps off, losing emboss turns bump maps off, and losing the half vector program clears
// neither switch.
TEST_F(BuiltinPrograms, ARejectedTextLeavesItsEntryEmptyAndClearsItsSwitch) {
    const char* good = "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND";
    const char* bad = "!!ARBvp1.0\nNOT A PROGRAM;\nEND";
    struct Case {
        int rejected;
        bool normalMaps, bumpMaps;
    } cases[] = {
        {builtinHalfVector, true, true}, {builtinLightVector, false, true}, {builtinEmboss, true, false}};
    for (const Case& c : cases) {
        // Set again for every case, since the one before may have cleared a switch.
        e().normalMaps = e().bumpMaps = true;
        const char* texts[3] = {good, good, good};
        texts[c.rejected] = bad;
        compileBuiltinPrograms(e(), texts);
        // Holds in both directions: the rejected entry is -1 and the other two are not.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(e().builtinPrograms[i] == -1, i == c.rejected) << c.rejected;
        EXPECT_EQ(e().normalMaps, c.normalMaps) << c.rejected;
        EXPECT_EQ(e().bumpMaps, c.bumpMaps) << c.rejected;
    }
}

TEST_F(BuiltinPrograms, WithoutProgramSupportNormalMapsGoOffAndEmbossStays) {
    e().programsAvailable = false;
    compileBuiltinPrograms(e());
    for (int32_t program : e().builtinPrograms) EXPECT_EQ(program, -1);
    EXPECT_FALSE(e().normalMaps);
    EXPECT_TRUE(e().bumpMaps) << "emboss has a path without programs";
}

}  // namespace
