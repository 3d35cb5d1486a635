// Capability switches from made-up extension strings.
#include "engine/capabilities.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/engine.h"

namespace {

// Feeds detectCapabilities extension strings cut from one full list and checks both of its
// outputs: the switches on the Engine and the returned CapabilityReport. The switches are input as
// well as output: they hold what is wanted before the call and what is usable after it, and
// detection may clear them but not turn them on. A test must therefore set its wishes before each
// call, or start from a new Engine. Removing one name at a time shows which switches depend on it.
const std::string allExtensions =
    "GL_ARB_multitexture GL_ARB_fragment_program GL_ARB_vertex_program GL_ARB_multisample "
    "GL_NV_multisample_filter_hint GL_EXT_texture_filter_anisotropic "
    "GL_EXT_texture_compression_s3tc GL_ARB_texture_env_combine GL_ARB_texture_env_dot3 "
    "GL_EXT_secondary_color GL_ARB_texture_cube_map GL_EXT_stencil_wrap GL_ATI_texture_env_combine3 "
    "GL_ARB_texture_border_clamp";

// Works on a copy, so the shared list stays whole. Only the name goes, which leaves two spaces in
// a row in the middle of the list; a name that is not found leaves the string unchanged.
std::string without(std::string s, const std::string& name) {
    size_t at = s.find(name);
    if (at != std::string::npos) s.erase(at, name.size());
    return s;
}

TEST(Capabilities, EverythingPresentKeepsTheWantedSwitches) {
    auto e = std::make_unique<Engine>();
    // The third argument is what the report's swapControl follows in these tests, and the last is
    // the driver's largest texture size.
    CapabilityReport r = detectCapabilities(*e, allExtensions.c_str(), true, 8192);
    EXPECT_TRUE(e->programsAvailable);
    EXPECT_TRUE(e->multisample);
    EXPECT_TRUE(e->anisotropic);
    EXPECT_EQ(e->anisotropyLevel, 2);
    EXPECT_TRUE(e->normalMaps);
    EXPECT_TRUE(r.multitexture && r.programs && r.secondaryColor && r.multisampleFilterHint);
    EXPECT_TRUE(r.swapControl);
    EXPECT_FALSE(e->textureCompression) << "a switch that starts off is never turned on";
    EXPECT_EQ(e->maxTextureSize, 0) << "0 (no limit) is never lowered";
}

TEST(Capabilities, MissingExtensionsClearTheirSwitches) {
    struct Case {
        const char* missing;
        // The members with a default are true unless a row names them, so a short row says that
        // cube maps, stencil wrap and both combine switches survive.
        bool programs, multisample, anisotropic, normalMaps, multitexture, cubeMaps = true;
        bool stencilWrap = true, textureCombine = true, multiplyAdd = true;
    };
    // Some losses spread: without GL_ARB_texture_env_combine, normal maps, texture combine and
    // multiply-add all go, while without GL_ARB_texture_border_clamp only multiply-add does.
    const Case cases[] = {
        {"GL_ARB_multisample", true, false, true, true, true},
        {"GL_ARB_fragment_program", false, true, true, false, true},
        {"GL_ARB_vertex_program", false, true, true, false, true},
        {"GL_EXT_texture_filter_anisotropic", true, true, false, true, true},
        {"GL_ARB_texture_env_dot3", true, true, true, false, true},
        {"GL_EXT_secondary_color", true, true, true, false, true},
        {"GL_ARB_multitexture", true, true, true, true, false, true, true, false, false},
        {"GL_ARB_texture_env_combine", true, true, true, false, true, true, true, false, false},
        {"GL_ATI_texture_env_combine3", true, true, true, true, true, true, true, true, false},
        {"GL_ARB_texture_border_clamp", true, true, true, true, true, true, true, true, false},
        {"GL_ARB_texture_cube_map", true, true, true, true, true, false},
        {"GL_EXT_stencil_wrap", true, true, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        // A new engine for each row: a switch cleared by one row would stay off in the next.
        auto e = std::make_unique<Engine>();
        // Held in a variable because the pointer from c_str() is valid only while the string
        // lives.
        std::string ext = without(allExtensions, c.missing);
        CapabilityReport r = detectCapabilities(*e, ext.c_str(), false, 8192);
        SCOPED_TRACE(c.missing);
        EXPECT_EQ(e->programsAvailable, c.programs);
        EXPECT_EQ(r.programs, c.programs) << "program entry points fetched only when usable";
        EXPECT_EQ(e->multisample, c.multisample);
        // The hint's own extension is still listed in the GL_ARB_multisample row, yet the hint
        // must go together with multisampling.
        EXPECT_EQ(r.multisampleFilterHint, c.multisample);
        EXPECT_EQ(e->anisotropic, c.anisotropic);
        EXPECT_EQ(e->anisotropyLevel, c.anisotropic ? 2 : 0);
        EXPECT_EQ(e->normalMaps, c.normalMaps);
        // Secondary color is reported only along with normal maps: with GL_ARB_texture_env_dot3
        // missing it is false, though its own extension is present.
        EXPECT_EQ(r.secondaryColor, c.normalMaps);
        EXPECT_EQ(r.multitexture, c.multitexture);
        EXPECT_EQ(e->cubeMaps, c.cubeMaps);
        EXPECT_EQ(e->stencilWrap, c.stencilWrap);
        EXPECT_EQ(e->textureCombine, c.textureCombine) << "the bloom needs multitexture and combine";
        EXPECT_EQ(e->multiplyAddCombine, c.multiplyAdd)
            << "one-quad blurs need multiply-add and border clamp";
        EXPECT_FALSE(r.swapControl);
    }
}

TEST(Capabilities, SwitchesThatStartOffStayOff) {
    auto e = std::make_unique<Engine>();
    e->programsAvailable = false;
    e->multisample = false;
    e->anisotropic = false;
    e->normalMaps = false;
    // Neither 0 nor the 2 expected elsewhere, so a write of either value would show.
    e->anisotropyLevel = 5;
    CapabilityReport r = detectCapabilities(*e, allExtensions.c_str(), true, 8192);
    EXPECT_FALSE(e->programsAvailable || e->multisample || e->anisotropic || e->normalMaps);
    EXPECT_FALSE(r.programs || r.secondaryColor || r.multisampleFilterHint);
    EXPECT_EQ(e->anisotropyLevel, 5) << "only a failed check zeroes the level";
}

TEST(Capabilities, CompressionNeedsTheExtensionEvenWhenWanted) {
    auto e = std::make_unique<Engine>();
    e->textureCompression = true;
    // The temporary string lives until the end of the full expression, so its pointer holds for
    // the whole call.
    detectCapabilities(*e, without(allExtensions, "GL_EXT_texture_compression_s3tc").c_str(), true, 8192);
    EXPECT_FALSE(e->textureCompression);
    // Wanted again, because the call above cleared it and detection would not turn it back on.
    e->textureCompression = true;
    detectCapabilities(*e, allExtensions.c_str(), true, 8192);
    EXPECT_TRUE(e->textureCompression);
}

TEST(Capabilities, MaxTextureSizeIsLoweredOnlyWhenLarger) {
    struct Case {
        int16_t wanted;
        int driver;
        // Wanted 4096 against a driver's 2048 gives 2048; 1024 is already below and stays; 0 means
        // no limit and stays 0 even against 16384.
        int16_t expected;
    } cases[] = {{0, 16384, 0}, {4096, 2048, 2048}, {1024, 2048, 1024}};
    for (const Case& c : cases) {
        auto e = std::make_unique<Engine>();
        e->maxTextureSize = c.wanted;
        detectCapabilities(*e, allExtensions.c_str(), true, c.driver);
        EXPECT_EQ(e->maxTextureSize, c.expected) << c.wanted << " vs " << c.driver;
    }
}

TEST(Capabilities, NoExtensionStringAtAll) {
    auto e = std::make_unique<Engine>();
    // A null string counts as an empty list: the switches checked below end up off.
    CapabilityReport r = detectCapabilities(*e, nullptr, false, 0);
    EXPECT_FALSE(e->programsAvailable || e->multisample || e->anisotropic || e->normalMaps);
    EXPECT_FALSE(e->cubeMaps);
    EXPECT_FALSE(r.multitexture);
}

}  // namespace
