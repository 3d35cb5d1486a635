// The pass table and the GL state scopes on a real context: a scope undoes
// exactly what it set, and the frame-end check names the pass that left the
// state different.
#include <GL/gl.h>

#include <string>

#include "core/pass_state.h"
#include "engine/frame.h"
#include "engine/frame_passes.h"
#include "tests/support/headless_gl_fixture.h"

namespace {

using GlFramePasses = HeadlessGlTest;

TEST_F(GlFramePasses, ScopeSetsWhatItNeedsAndGivesBackWhatItFound) {
    glEnable(GL_BLEND);  // not the baseline: the scope must give back what it found
    glBlendFunc(GL_ONE, GL_ZERO);
    glEnable(GL_LIGHTING);
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    GlSnapshot before = readGlSnapshot();
    {
        PassState s;
        s.blend = Switch::off;
        s.depthMask = Switch::off;
        s.frontFace = GL_CCW;
        s.blendFunc = {GL_SRC_ALPHA, GL_ONE};
        s.colorArray = Switch::on;
        for (float& c : s.clearColor) c = 0.0f;
        // The constructor applies the fields set above and the destructor undoes them at the
        // closing brace, so the checks of the changed state have to stay inside this block.
        PassScope scope(s);
        GLboolean mask = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        GLint face = 0, source = 0;
        glGetIntegerv(GL_FRONT_FACE, &face);
        glGetIntegerv(GL_BLEND_SRC, &source);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(mask);
        EXPECT_EQ(face, GL_CCW);
        EXPECT_EQ(source, GL_SRC_ALPHA);
        EXPECT_TRUE(glIsEnabled(GL_COLOR_ARRAY));
        float clear[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        EXPECT_EQ(clear[0] + clear[1] + clear[2] + clear[3], 0.0f);
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING)) << "a field the scope does not name is left alone";
        glDisable(GL_LIGHTING);  // ...and not given back either
    }
    GlSnapshot after = readGlSnapshot();
    // Lighting was on in the first snapshot and was switched off by hand inside the scope. Setting
    // the field here cancels that one expected difference, so anything else the scope failed to
    // give back still shows up.
    after.lighting = true;
    char text[256];
    EXPECT_EQ(describeGlDifference(before, after, text, sizeof text), 0) << text;
    float clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 0.25f);
    EXPECT_EQ(clear[1], 0.5f);
    EXPECT_EQ(clear[2], 0.75f);
    EXPECT_EQ(clear[3], 1.0f);
    // The test hands the context back in its baseline state, since the fixture compares the two at
    // the end. Lighting needs no line here because it was already switched off inside the scope.
    glClearColor(0, 0, 0, 1);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void leaveBlendOn(Engine&) { glEnable(GL_BLEND); }
void balanced(Engine&) {
    PassState s;
    s.depthTest = Switch::off;
    PassScope scope(s);
}
// This pushes a projection matrix and leaves it there. The matrix mode goes back to modelview so
// that the stack depth is the difference left behind.
void popOneTooMany(Engine&) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
}

TEST_F(GlFramePasses, FrameEndCheckNamesThePassThatLeftTheStateDifferent) {
    // The faulty overlay pass stands between two balanced ones, so a check that merely named the
    // first or the last pass would fail. The balanced pass after it gives back what it found,
    // blending included, so the fault lasts until the frame end.
    const FramePass table[] = {
        {"balanced before", STAGE_OVERLAY, balanced},
        {"leaves blending on", STAGE_OVERLAY, leaveBlendOn},
        {"balanced after", STAGE_OVERLAY, balanced},
        {"another stage", STAGE_EFFECTS, popOneTooMany},
    };
    changesGlState = true;  // the frame ends below find the state different on purpose
    EXPECT_TRUE(checkGlStateAtFrameEnd(e())) << "the fresh context is the baseline";
    runPassStage(e(), STAGE_OVERLAY, table, 4);
    EXPECT_FALSE(checkGlStateAtFrameEnd(e()));
    ASSERT_NE(e().glStateCulprit, nullptr);
    EXPECT_STREQ(e().glStateCulprit, "leaves blending on");
    EXPECT_EQ(e().glStateFaults, 1);
    glDisable(GL_BLEND);

    // The culprit is cleared so that the name checked below must come from the second run and not
    // from the first.
    e().glStateCulprit = nullptr;
    // The whole table is passed again, but only the row of the effects stage belongs to this run.
    runPassStage(e(), STAGE_EFFECTS, table, 4);
    EXPECT_FALSE(checkGlStateAtFrameEnd(e()));
    ASSERT_NE(e().glStateCulprit, nullptr);
    EXPECT_STREQ(e().glStateCulprit, "another stage") << "stack depths are checked";
    // The pop must act on the projection stack, where the extra matrix lies, and modelview must be
    // selected again before the state can match the baseline.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    EXPECT_TRUE(checkGlStateAtFrameEnd(e()));
}

void leaveSmoothShading(Engine&) { glShadeModel(GL_SMOOTH); }
void leaveColourMaterialOn(Engine&) { glEnable(GL_COLOR_MATERIAL); }
void leaveColourChanged(Engine&) { glColor4f(0.5f, 0.25f, 1, 1); }

// The fixture's end-of-test check on passes broken on purpose: it reports
// the state left changed at the end of the test and, once a frame end has
// found it, that frame end's report even after the state is mended; both
// name the pass and the field.
TEST_F(GlFramePasses, FixtureFailsATestWhosePassLeavesTheStateChangedAndNamesThePass) {
    // Each row holds a pass that breaks one piece of state, the text the report must contain, and
    // the call that mends it. The text gives the value found, then the baseline value in brackets.
    const struct Case {
        FramePass pass;
        const char* difference;
        void (*mend)();
    } cases[] = {
        {{"leaves blending on", STAGE_OVERLAY, leaveBlendOn}, "blend 0x1 (0x0)", [] { glDisable(GL_BLEND); }},
        {{"leaves smooth shading", STAGE_OVERLAY, leaveSmoothShading},
         "shade model 0x1d01 (0x1d00)",
         [] { glShadeModel(GL_FLAT); }},
        {{"leaves colour material on", STAGE_OVERLAY, leaveColourMaterialOn},
         "colour material 0x1 (0x0)",
         [] { glDisable(GL_COLOR_MATERIAL); }},
        {{"leaves the colour changed", STAGE_OVERLAY, leaveColourChanged},
         "current colour 0.5 0.25 1 1 (1 1 1 1)",
         [] { glColor4f(1, 1, 1, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pass.name);
        ASSERT_EQ(glStateFault(), "");
        runPassStage(e(), STAGE_OVERLAY, &c.pass, 1);
        const std::string pass = std::string("the pass \"") + c.pass.name + "\"";
        // No frame end has seen this fault yet, so the report comes from comparing the state as it
        // is now.
        std::string fault = glStateFault();
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(fault.rfind("GL state at the end of the test differs from the baseline: ", 0), 0u) << fault;
        EXPECT_NE(fault.find(c.difference), std::string::npos) << fault;
        EXPECT_NE(fault.find(pass), std::string::npos) << fault;

        // The failed check is remembered. The state is mended right after it, so the report that
        // follows can come only from that record.
        EXPECT_FALSE(checkGlStateAtFrameEnd(e()));
        c.mend();
        fault = glStateFault();
        EXPECT_EQ(fault.rfind("GL state at frame end differs from the baseline: ", 0), 0u) << fault;
        EXPECT_NE(fault.find(c.difference), std::string::npos) << fault;
        EXPECT_NE(fault.find(pass), std::string::npos) << fault;

        // Without this reset the remembered fault would fail the assertion at the top of the next
        // row, and the fixture's own check after the last one.
        e().glStateFaults = 0;
        e().glStateCulprit = nullptr;
    }
}

TEST_F(GlFramePasses, WholeFramesWithAFadeLeaveTheBaseline) {
    e().fadeActive = true;
    e().fadeColor[3] = 0.5f;
    // With a step of 0 the alpha stays at 0.5, inside the open range from 0 to 1, so the fade does
    // not end and all three frames have it running.
    e().fadeStep = 0.0f;
    int32_t clock = 1000;
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(frameBeginAt(e(), clock += 20));
        frameDraw();
        frameEnd();
    }
    // The culprit may be null, and a null character pointer must not be streamed, hence the empty
    // text in its place.
    EXPECT_EQ(e().glStateFaults, 0) << (e().glStateCulprit ? e().glStateCulprit : "");
}

}  // namespace

namespace {

// A pass is handed nothing but the Engine, so the recording pass passes on what it saw through
// these two variables.
GlSnapshot insideTransparent;
GLint alphaFunction = 0;
void recordState(Engine&) {
    insideTransparent = readGlSnapshot();
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &alphaFunction);
}

TEST_F(GlFramePasses, TransparentPassesDrawAdditivelyAndGiveTheStateBack) {
    const FramePass table[] = {{"records", STAGE_TRANSPARENT, recordState}};
    for (float alphaRef : {0.0f, 0.5f}) {
        SCOPED_TRACE(alphaRef);
        e().alphaRef = alphaRef;
        GlSnapshot before = readGlSnapshot();
        // The recording pass sets no state itself. Whatever differs inside it was set up by the
        // stage runner for the transparent stage, and must be gone again when the call returns.
        runPassStage(e(), STAGE_TRANSPARENT, table, 1);
        EXPECT_TRUE(insideTransparent.blend);
        EXPECT_EQ(insideTransparent.blendSource, GL_SRC_ALPHA);
        EXPECT_EQ(insideTransparent.blendDestination, GL_ONE);
        EXPECT_FALSE(insideTransparent.depthMask);
        EXPECT_TRUE(insideTransparent.depthTest);
        EXPECT_FALSE(insideTransparent.lighting);
        EXPECT_EQ(insideTransparent.frontFace, GL_CW);
        // A reference of 0 leaves the alpha test off. With 0.5 it is on, and the comparison lets
        // through fragments whose alpha is at least the reference.
        EXPECT_EQ(insideTransparent.alphaTest, alphaRef != 0.0f);
        if (alphaRef != 0.0f) {
            EXPECT_EQ(alphaFunction, GL_GEQUAL);
        }
        char text[256];
        EXPECT_EQ(describeGlDifference(before, readGlSnapshot(), text, sizeof text), 0) << text;
    }
}

}  // namespace
