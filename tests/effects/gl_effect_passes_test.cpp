// The effects on a real context: every hook leaves the GL state as it found
// it, mono and stereo; the textures are made at the clamped sizes and
// released without touching slots the effects did not make; a failed
// allocation leaves an effect off; in stereo the pre-pass holds both eyes.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/pass_state.h"
#include "effects/bloom.h"
#include "effects/blur.h"
#include "effects/effect_passes.h"
#include "effects/glow.h"
#include "effects/render_target.h"
#include "platform/platform.h"
#include "resources/texture_bank.h"
#include "tests/models/gl_object_fixture.h"
#include "tests/support/failing_allocator.h"
#include "tests/support/handled_command.h"
#include "view/camera.h"

namespace {

// What a hook must give back besides the pass-state snapshot.
struct FullState {
    GlSnapshot snapshot;
    GLint viewport[4];
    bool multisample;
    GLint textureEnvMode;

    bool operator==(const FullState& o) const {
        return snapshot == o.snapshot && multisample == o.multisample && textureEnvMode == o.textureEnvMode &&
               viewport[0] == o.viewport[0] && viewport[1] == o.viewport[1] && viewport[2] == o.viewport[2] &&
               viewport[3] == o.viewport[3];
    }
};

FullState readFullState() {
    FullState s{};
    s.snapshot = readGlSnapshot();
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    s.multisample = glIsEnabled(GL_MULTISAMPLE_ARB);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.textureEnvMode);
    return s;
}

class GlEffects : public GlObjects {
protected:
    void SetUp() override {
        GlObjects::SetUp();
        if (HasFatalFailure()) return;
        quad = &addQuad(0, 0, 0, -10);
    }
    cObject* quad = nullptr;
    void activate(uint8_t category, const char* className) {
        runHandled(e(), CATEGORY_NEW, className, 0);
        runHandled(e(), category, "active", 0, {1});
    }
    void frame() {
        render();
        endFrame();
    }
    int usedSlots() {
        int n = 0;
        for (const TextureSlot& t : e().textures) n += t.used;
        return n;
    }
};

TEST_F(GlEffects, EveryHookLeavesTheStateAsItFoundIt) {
    struct Hook {
        const char* name;
        void (*run)(Engine&);
        bool fullscreen;
    } hooks[] = {
        {"glow pre-pass", glowPrePass, false},
        {"bloom pre-pass", bloomPrePass, false},
        {"blur pre-pass", blurPrePass, false},
        {"glow end pass", glowEndPass, false},
        {"bloom end pass", bloomEndPass, false},
        {"blur end pass", blurEndPass, false},
        {"bloom full-screen end pass", bloomEndPass, true},
        {"bloom post-swap step", bloomPostSwap, true},
    };
    activate(CATEGORY_GLOW, "cGlow");
    activate(CATEGORY_BLOOM, "cBloom");
    activate(CATEGORY_BLUR, "cBlur");
    for (bool stereo : {false, true}) {
        e().stereo = stereo;
        for (bool fullscreen : {false, true}) {
            e().bloom->fullscreen = fullscreen;
            frame();  // makes the textures, so that each hook does all its work
            frame();
            ASSERT_NE(e().bloom->blurTexture, 0);
            if (fullscreen) {
                ASSERT_NE(e().bloom->screenTexture, 0);
            }
            ASSERT_NE(e().blur->texture, 0);
            ASSERT_NE(e().glow->texture, 0);
            for (const Hook& h : hooks) {
                if (h.fullscreen != fullscreen) continue;
                // A stereo frame leaves the left eye's viewport; the hooks must
                // give back whatever they find.
                if (stereo) glViewport(0, 0, e().windowWidth / 2, e().windowHeight);
                const FullState before = readFullState();
                h.run(e());
                const FullState after = readFullState();
                char text[512] = "";
                describeGlDifference(before.snapshot, after.snapshot, text, sizeof text);
                EXPECT_TRUE(after == before) << h.name << (stereo ? " (stereo)" : " (mono)") << ": " << text
                                             << " viewport " << after.viewport[2] << "x" << after.viewport[3];
                EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << h.name;
            }
        }
    }
    EXPECT_EQ(e().glStateFaults, 0) << (e().glStateCulprit ? e().glStateCulprit : "");
}

// "settings" sizes take effect when the texture is made; drawn straight
// into, a texture larger than the window keeps its size; through the back
// buffer (framebuffer objects switched off) it is rebuilt to fit at the
// next pre-pass.
TEST_F(GlEffects, TexturesAreMadeAtTheClampedSize) {
    ASSERT_TRUE(e().framebufferObjects) << "the driver has framebuffer objects";
    struct Case {
        bool framebuffer;
        float requested;
        int first, second;  // side after the first and the second pre-pass (window 1200 x 800)
    } cases[] = {{true, 10, 64, 64},     {true, 700, 1024, 1024}, {true, 2000, 2048, 2048},
                 {false, 10, 64, 64},    {false, 300, 512, 512},  {false, 512, 512, 512},
                 {false, 700, 1024, 512}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        SCOPED_TRACE(c.framebuffer ? "framebuffer object" : "copy");
        e().framebufferObjects = c.framebuffer;
        activate(CATEGORY_BLOOM, "cBloom");
        activate(CATEGORY_GLOW, "cGlow");
        runHandled(e(), CATEGORY_BLOOM, "settings", 0, {c.requested, 2, 2});
        runHandled(e(), CATEGORY_GLOW, "settings", 0, {c.requested, 2, 2});
        for (int side : {c.first, c.second}) {
            frame();
            EXPECT_EQ(e().textures[e().bloom->blurTexture].width, side);
            EXPECT_EQ(e().textures[e().bloom->blurTexture].height, side);
            EXPECT_EQ(e().textures[e().glow->texture].width, side);
        }
        runHandled(e(), CATEGORY_DELETE, "cBloom", 0);
        runHandled(e(), CATEGORY_DELETE, "cGlow", 0);
    }
    e().maxTextureSize = 128;
    activate(CATEGORY_GLOW, "cGlow");
    frame();
    EXPECT_EQ(e().textures[e().glow->texture].width, 128) << "the glow keeps to a set size limit";
}

// Slot 0 holds the font; the blur starts with no texture and deletes only
// the one it made.
TEST_F(GlEffects, DeletingEffectsFreesOnlyTheirOwnTextures) {
    TextureSlot& font = e().textures[0];
    if (!font.used) {
        glGenTextures(1, &font.glId);
        font.used = true;
    }
    const GLuint fontId = font.glId;
    const int other = solidTexture(200);
    ASSERT_GT(other, 0);
    activate(CATEGORY_BLUR, "cBlur");
    runHandled(e(), CATEGORY_DELETE, "cBlur", 0);  // before any capture
    EXPECT_TRUE(e().textures[0].used);
    EXPECT_EQ(e().textures[0].glId, fontId);
    EXPECT_TRUE(e().textures[other].used);
    const int before = usedSlots();

    const struct {
        const char* name;
        uint8_t category;
    } effects[] = {{"cBlur", CATEGORY_BLUR}, {"cGlow", CATEGORY_GLOW}, {"cBloom", CATEGORY_BLOOM}};
    for (const auto& [name, category] : effects) {
        SCOPED_TRACE(name);
        activate(category, name);
        frame();
        EXPECT_EQ(usedSlots(), before + 1) << "one texture made";
        runHandled(e(), CATEGORY_DELETE, name, 0);
        EXPECT_EQ(usedSlots(), before);
        EXPECT_TRUE(e().textures[0].used && e().textures[0].glId == fontId);
        EXPECT_TRUE(e().textures[other].used);
    }
    activate(CATEGORY_BLOOM, "cBloom");
    runHandled(e(), CATEGORY_BLOOM, "fullscreen", 0, {1});
    frame();
    EXPECT_EQ(usedSlots(), before + 2) << "full screen: the window copy and the blur texture";
    runHandled(e(), CATEGORY_DELETE, "all", 0);
    EXPECT_TRUE(e().textures[other].used) << "removing everything keeps the other texture";
    // Removing everything also frees the font: the effects' two textures
    // and slot 0 go, nothing else.
    EXPECT_FALSE(e().textures[0].used);
    EXPECT_EQ(usedSlots(), before - 1);
}

TEST_F(GlEffects, AFailedAllocationLeavesTheEffectOffAndNothingElseChanged) {
    const struct {
        const char* name;
        uint8_t category;
        void (*prePass)(Engine&);
    } effects[] = {{"cBloom", CATEGORY_BLOOM, bloomPrePass}, {"cGlow", CATEGORY_GLOW, glowPrePass}};
    for (const auto& [name, category, prePass] : effects) {
        SCOPED_TRACE(name);
        activate(category, name);
        const int before = usedSlots();
        failing_allocator::arm(1);
        prePass(e());
        EXPECT_TRUE(failing_allocator::disarm()) << "the texture's buffer was asked for";
        EXPECT_EQ(usedSlots(), before);
        EXPECT_EQ(runHandled(e(), CATEGORY_STATUS, name, 0), 0);
    }
}

// Full-screen mode: the first frame adds the still empty blur texture; the
// step after its swap blurs the copied frame, which the next frame adds.
// Shrunk through framebuffer objects, or copied whole where the window
// cannot be shrunk (a multisampled window), also when the window is a
// square as large as the blur texture.
TEST_F(GlEffects, FullScreenBloomAddsTheBlurOfThePreviousFrame) {
    for (float& c : material(*quad).diffuse) c = 0.8f;
    struct Case {
        const char* name;
        bool multisampled;
        int side;  // a square window of this side; 0: the fixture's
    } cases[] = {{"shrunk", false, 0}, {"copied", true, 0}, {"copied, a square window", true, 512}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e().multisample = c.multisampled;
        if (c.side > 0) resizeView(e(), c.side, c.side, 0);
        activate(CATEGORY_BLOOM, "cBloom");
        runHandled(e(), CATEGORY_BLOOM, "fullscreen", 0, {1});
        const int cx = e().windowWidth / 2, cy = e().windowHeight / 2;
        int centre[2];
        for (int& v : centre) {
            render();
            bloomEndPass(e());
            v = pixel(cx, cy)[0];
            platformSwapBuffers(e().hdc);
            bloomPostSwap(e());
        }
        EXPECT_NEAR(centre[0], 204, 2) << "nothing blurred yet";
        EXPECT_GT(centre[1], 240) << "the previous frame's bloom";
        runHandled(e(), CATEGORY_DELETE, "cBloom", 0);
        e().multisample = false;
        resizeView(e(), -1, -1, 0);
    }
}

// The blur captures every duration-th frame into a texture that grows with
// the window and never shrinks.
TEST_F(GlEffects, BlurCapturesEveryDurationthFrameIntoATextureThatOnlyGrows) {
    activate(CATEGORY_BLUR, "cBlur");
    runHandled(e(), CATEGORY_BLUR, "duration", 0, {3});
    cBlur& blur = *e().blur;
    for (int frameNumber = 1; frameNumber <= 3; ++frameNumber) {
        render();
        blurEndPass(e());
        EXPECT_EQ(blur.texture != 0, frameNumber == 3) << frameNumber;
        EXPECT_EQ(blur.frameCounter, frameNumber % 3) << frameNumber;
    }
    ASSERT_NE(blur.texture, 0);
    const TextureSlot& t = e().textures[blur.texture];
    EXPECT_EQ(t.width, 2048);
    EXPECT_EQ(t.height, 1024);
    runHandled(e(), CATEGORY_BLUR, "duration", 0, {0});
    const int16_t width = e().windowWidth, height = e().windowHeight;
    const struct {
        int16_t windowWidth, windowHeight, width, height;
    } sizes[] = {{600, 400, 2048, 1024}, {1200, 1100, 2048, 2048}, {800, 600, 2048, 2048}};
    for (const auto& s : sizes) {
        e().windowWidth = s.windowWidth;
        e().windowHeight = s.windowHeight;
        blurEndPass(e());
        EXPECT_EQ(e().textures[blur.texture].width, s.width) << s.windowWidth << " x " << s.windowHeight;
        EXPECT_EQ(e().textures[blur.texture].height, s.height) << s.windowWidth << " x " << s.windowHeight;
    }
    e().windowWidth = width;
    e().windowHeight = height;
    endFrame();
}

// One negative scale mirrors the drawn-back picture; the mirrored quad
// winds the other way and must still be drawn.
TEST_F(GlEffects, ANegativeBlurScaleMirrorsThePicture) {
    quad->position[0] = 3;
    updateMatrix(*quad);
    activate(CATEGORY_BLUR, "cBlur");
    runHandled(e(), CATEGORY_BLUR, "color", 0, {1, 1, 1, 1});
    runHandled(e(), CATEGORY_BLUR, "scale", 0, {-1, 1});
    frame();
    const int cx = e().windowWidth / 2, cy = e().windowHeight / 2, shift = 150;
    quad->active = false;
    render();
    EXPECT_GT(pixel(cx - shift, cy)[0], 200) << "the quad's mirror image on the left";
    EXPECT_LT(pixel(cx + shift, cy)[0], 50) << "nothing left on the right";
    endFrame();
}

// A window no texture can hold (wider than 4096) switches the blur off at
// its next end pass, and the full-screen bloom where it copies the window
// whole (without framebuffer objects). Where it shrinks the window into a
// texture of its own size, the bloom goes on.
TEST_F(GlEffects, AWindowTooLargeToFitSwitchesOffBlurAndFullScreenBloom) {
    for (bool framebuffers : {false, true}) {
        SCOPED_TRACE(framebuffers ? "framebuffer objects" : "copies");
        e().framebufferObjects = framebuffers;
        activate(CATEGORY_BLUR, "cBlur");
        activate(CATEGORY_BLOOM, "cBloom");
        runHandled(e(), CATEGORY_BLOOM, "fullscreen", 0, {1});
        render();
        const int16_t width = e().windowWidth;
        e().windowWidth = 5000;
        bloomEndPass(e());
        blurEndPass(e());
        e().windowWidth = width;
        EXPECT_FALSE(e().blur->active);
        EXPECT_EQ(e().blur->texture, 0);
        EXPECT_EQ(e().bloom->active, framebuffers);
        if (framebuffers) {
            ASSERT_NE(e().bloom->screenTexture, 0);
            EXPECT_EQ(e().textures[e().bloom->screenTexture].width,
                      e().textures[e().bloom->blurTexture].width);
        } else {
            EXPECT_EQ(e().bloom->screenTexture, 0);
        }
        endFrame();
        runHandled(e(), CATEGORY_DELETE, "cBlur", 0);
        runHandled(e(), CATEGORY_DELETE, "cBloom", 0);
    }
    e().framebufferObjects = true;
}

// Each effect drawn through framebuffer objects and through the back buffer
// with copies (the capability switched off) on the same scene: the frames
// agree within a few levels per channel.
TEST_F(GlEffects, FramebufferAndCopyPathsDrawTheSamePictures) {
    ASSERT_TRUE(e().framebufferObjects) << "the driver has framebuffer objects";
    for (float& c : material(*quad).diffuse) c = 0.9f;
    addQuad(1, 3, 1, -12);
    addQuad(2, -3, -1, -8);
    // A light map on the middle quad gives the glow a picture.
    material(*quad).lightTexture = solidTexture(120);
    struct Effect {
        const char* name;
        const char* className;
        uint8_t category;
        bool fullscreen;
        void (*endPass)(Engine&);  // null: the frame as render() leaves it
        bool withGlow;             // a glow too, added by the bloom's quad where it can
    } effects[] = {
        {"bloom", "cBloom", CATEGORY_BLOOM, false, bloomEndPass, false},
        {"full-screen bloom", "cBloom", CATEGORY_BLOOM, true, bloomEndPass, false},
        {"glow", "cGlow", CATEGORY_GLOW, false, glowEndPass, false},
        {"blur", "cBlur", CATEGORY_BLUR, false, nullptr, false},
        // Through framebuffer objects the full-screen bloom shrinks the frame
        // without the glow and adds the glow to it after the swap; through the
        // copy path the glow is drawn first and the frame copied whole.
        {"glow and bloom", "cBloom", CATEGORY_BLOOM, false, bloomEndPass, true},
        {"glow and full-screen bloom", "cBloom", CATEGORY_BLOOM, true, bloomEndPass, true},
    };
    const int w = e().windowWidth, h = e().windowHeight;
    for (const Effect& fx : effects) {
        SCOPED_TRACE(fx.name);
        std::vector<unsigned char> pictures[2];
        for (int k = 0; k < 2; ++k) {
            e().framebufferObjects = k == 0;
            activate(fx.category, fx.className);
            if (fx.category == CATEGORY_BLOOM) {
                runHandled(e(), CATEGORY_BLOOM, "color", 0, {0.3f, 0.3f, 0.3f, 1});
                runHandled(e(), CATEGORY_BLOOM, "fullscreen", 0, {fx.fullscreen ? 1.0f : 0.0f});
            }
            if (fx.category == CATEGORY_BLUR) runHandled(e(), CATEGORY_BLUR, "color", 0, {1, 1, 1, 0.5f});
            // Below white, with a wide glow, so that what the glow adds shows.
            for (float& c : material(*quad).diffuse) c = fx.withGlow ? 0.4f : 0.9f;
            if (fx.withGlow) {
                activate(CATEGORY_GLOW, "cGlow");
                runHandled(e(), CATEGORY_GLOW, "settings", 0, {256, 4, 16});
                runHandled(e(), CATEGORY_GLOW, "color", 0, {1, 1, 1, 0.3f});
            }
            for (int n = 0; n < 3; ++n) frame();
            render();
            if (fx.withGlow) glowEndPass(e());
            if (fx.endPass) fx.endPass(e());
            pictures[k].resize(static_cast<size_t>(w) * h * 3);
            glReadBuffer(GL_BACK);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pictures[k].data());
            endFrame();
            runHandled(e(), CATEGORY_DELETE, fx.className, 0);
            if (fx.withGlow) runHandled(e(), CATEGORY_DELETE, "cGlow", 0);
        }
        int far = 0, worst = 0;
        for (size_t p = 0; p < pictures[0].size(); ++p) {
            const int d = std::abs(pictures[0][p] - pictures[1][p]);
            far += d > 4;
            worst = d > worst ? d : worst;
        }
        EXPECT_LE(far, static_cast<int>(pictures[0].size() / 200))
            << "levels apart beyond 4; worst " << worst;
    }
    e().framebufferObjects = true;
}

TEST_F(GlEffects, TheGlowEndPassCountsItsQuad) {
    activate(CATEGORY_GLOW, "cGlow");
    render();
    const int32_t before = e().trianglesDrawn;
    glowEndPass(e());
    EXPECT_EQ(e().trianglesDrawn, before + 2);
    endFrame();
}

// In stereo mode the bloom's pre-pass renders both eyes side by side into
// its texture, and its end pass covers the whole window.
TEST_F(GlEffects, StereoPrePassHoldsBothEyesAndTheEndPassCoversTheWindow) {
    e().stereo = true;
    activate(CATEGORY_BLOOM, "cBloom");
    runHandled(e(), CATEGORY_BLOOM, "color", 0, {0, 0, 0, 0});
    runHandled(e(), CATEGORY_BLOOM, "numelems", 0, {1});
    frame();
    const TextureSlot& t = e().textures[e().bloom->blurTexture];
    std::vector<unsigned char> pixels(static_cast<size_t>(t.width) * t.height * 3);
    glBindTexture(GL_TEXTURE_2D, t.glId);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    auto red = [&](int x, int y) { return pixels[(static_cast<size_t>(y) * t.width + x) * 3]; };
    const int w = t.width, h = t.height;
    // White at 2 * (1 - 0), one copy of alpha 0.3 each way: about 23.
    EXPECT_GT(red(w / 4, h / 2), 15) << "left eye's quad";
    EXPECT_GT(red(3 * w / 4, h / 2), 15) << "right eye's quad";
    EXPECT_EQ(red(w / 2, h / 2), 0) << "between the eyes";
    EXPECT_EQ(red(2, h / 2), 0);

    // A grey background above the threshold 0 blooms: the end pass
    // brightens the whole window, both halves.
    runHandled(e(), CATEGORY_SCENE, "color", 0.2f, {0.2f, 0.2f});
    runHandled(e(), CATEGORY_BLOOM, "numelems", 0, {4});
    frame();
    render();
    const int grey = static_cast<int>(0.2f * 255);
    for (int x : {5, e().windowWidth / 2, e().windowWidth - 5}) EXPECT_LE(pixel(x, 5)[0], grey + 1) << x;
    bloomEndPass(e());
    for (int x : {5, e().windowWidth / 2, e().windowWidth - 5}) EXPECT_GT(pixel(x, 5)[0], grey + 10) << x;
    endFrame();
}

}  // namespace

namespace {

// The blur of `in` (side x side RGB) by whole-texel shifts, as exact sums:
// each direction adds alpha times the texel `shift` away for every copy
// (black beyond the edges), clamps at white and rounds to a level.
std::vector<unsigned char> referenceBlur(const std::vector<unsigned char>& in, int side,
                                         const BlurCopies& b) {
    const int k = (b.copies - 1) / 2, texels = b.offset / 2;
    std::vector<unsigned char> pass = in, out(in.size());
    for (int direction = 0; direction < 2; ++direction) {
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                for (int c = 0; c < 3; ++c) {
                    float sum = 0;
                    for (int i = 0; i < b.copies; ++i) {
                        // Copy i moved by (i - k) steps shows the texel that far back.
                        const int sx = direction == 0 ? x - (i - k) * texels : x;
                        const int sy = direction == 1 ? y - (i - k) * texels : y;
                        if (sx >= 0 && sx < side && sy >= 0 && sy < side)
                            sum += b.alpha * pass[(sy * side + sx) * 3 + c] / 255.0f;
                    }
                    out[(y * side + x) * 3 + c] =
                        static_cast<unsigned char>(std::lround(std::min(sum, 1.0f) * 255));
                }
        pass = out;
    }
    return out;
}

// The blur's copies drawn several to a quad through the combiner's
// multiply-add, and drawn a quad each (the switch off): both give the exact
// sums within the rounding of their additions (a level or two for the one
// quad; about a level a copy for a quad each, whose blending rounds every
// addition), at the texture's edges too, with more copies than units and
// with sums that clamp at white.
TEST_F(GlEffects, BlurCopiesOnUnitsOrAQuadEachGiveTheExactSums) {
    ASSERT_TRUE(e().multiplyAddCombine) << "the driver has the combiner's multiply-add";
    ASSERT_GE(e().textureUnits, 4);
    constexpr int side = 64;
    std::vector<unsigned char> pattern(side * side * 3);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // A bright bar, bright last column and first row, a dim ramp elsewhere.
            const bool bright = (x > 20 && x < 30 && y > 10 && y < 50) || x == side - 1 || y == 0;
            for (int c = 0; c < 3; ++c)
                pattern[(y * side + x) * 3 + c] =
                    static_cast<unsigned char>(bright ? 220 - 40 * c : (x * 7 + y * 3 + 20 * c) % 60);
        }
    // Even offsets: copies lie whole texels apart.
    const BlurCopies cases[] = {{2, 2, 0.5f}, {4, 2, 0.3f}, {5, 6, 0.3f}, {11, 4, 0.6f}, {17, 2, 0.1f}};
    for (const BlurCopies& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.copies << " copies, offset " << c.offset << ", alpha " << c.alpha);
        const std::vector<unsigned char> exact = referenceBlur(pattern, side, c);
        for (int k = 0; k < 2; ++k) {
            const bool units = k == 0;
            e().multiplyAddCombine = units;
            int32_t slot = createSquareTarget(e(), side);
            ASSERT_NE(slot, 0);
            glBindTexture(GL_TEXTURE_2D, e().textures[slot].glId);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, side, side, GL_RGB, GL_UNSIGNED_BYTE, pattern.data());
            {
                PassState state = effectPass(e(), false);
                state.groups = SAVE_VIEWPORT;
                PassScope scope(state);
                blurIntoTexture(e(), slot, c);
            }
            std::vector<unsigned char> blurred(pattern.size());
            glBindTexture(GL_TEXTURE_2D, e().textures[slot].glId);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, blurred.data());
            GLint wrap = 0;
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
            EXPECT_EQ(wrap, GL_CLAMP) << "the target's own clamp is given back";
            releaseTarget(e(), slot);
            int worst = 0;
            for (size_t p = 0; p < pattern.size(); ++p)
                worst = std::max(worst, std::abs(blurred[p] - exact[p]));
            EXPECT_LE(worst, units ? 2 : c.copies / 2 + 2) << (units ? "on units" : "a quad each");
        }
    }
    e().multiplyAddCombine = true;
}

}  // namespace
