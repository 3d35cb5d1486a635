// Objects drawn on a real context and read back from the frame.
#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "core/pass_state.h"
#include "engine/frame.h"
#include "models/mesh.h"
#include "models/object.h"
#include "models/object_commands.h"
#include "models/object_drawing.h"
#include "resources/texture_bank.h"
#include "script/command.h"
#include "tests/models/gl_object_fixture.h"
#include "view/camera.h"

namespace {

// The pixels are read between render and endFrame, because the back buffer is only dependable
// before the swap. The fixture's quad is white, so clearing green and blue leaves pure red, and
// its two faces give the count of 2.
TEST_F(GlObjects, ActiveObjectCoversItsPixelsInItsColour) {
    cObject& o = addQuad(0, 0, 0, -10);
    material(o).diffuse[1] = material(o).diffuse[2] = 0;  // red
    render();
    EXPECT_EQ(pixel(600, 400), (Rgb{255, 0, 0}));
    EXPECT_EQ(pixel(50, 50), (Rgb{0, 0, 0})) << "beyond the quad";
    EXPECT_EQ(o.visible, 1);
    EXPECT_EQ(e().trianglesDrawn, 2);
    endFrame();
    o.active = false;
    render();
    EXPECT_EQ(pixel(600, 400), (Rgb{0, 0, 0})) << "an inactive object is not drawn";
}

// One quad lies behind the camera at z = 10, the other far to the side at x = 500, so both fail
// the frustum test for different reasons.
TEST_F(GlObjects, OutsideTheFrustumNothingIsDrawnUnlessTestIsOff) {
    cObject& behind = addQuad(0, 0, 0, 10);
    cObject& aside = addQuad(1, 500, 0, -10);
    render();
    EXPECT_EQ(behind.visible, 0);
    EXPECT_EQ(aside.visible, 0);
    EXPECT_EQ(e().trianglesDrawn, 0);
    endFrame();
    // With test off the object counts as visible without a frustum check. Setting update as well
    // makes the engine work out visibility again instead of keeping the 0 of the last frame.
    behind.test = false;
    behind.update = true;
    render();
    EXPECT_EQ(behind.visible, 1);
    EXPECT_EQ(behind.surfaces[0].visible, 1);
    EXPECT_EQ(e().trianglesDrawn, 2) << "drawn although behind the camera";
}

// The result of the frustum test is kept in visible and renewed when update is set or the camera
// changes. The frame end clears update, so code that moves an object has to set it again.
TEST_F(GlObjects, VisibilityIsRetestedOnlyAfterMovement) {
    cObject& o = addQuad(0, 0, 0, -10);
    render();
    endFrame();
    EXPECT_FALSE(o.update);
    o.position[2] = 10;  // moved without telling the engine
    o.frontFace = 2;     // seen from behind later: no culling
    // Changing position alone does not move the drawn quad; the matrix has to be rebuilt from it.
    // After this only the stale visibility result is left under test.
    updateMatrix(o);
    render();
    EXPECT_EQ(o.visible, 1) << "the old result stands until update is set";
    endFrame();
    setCameraRotation(e(), 0, 180, 0);  // a camera change re-tests every object
    render();
    EXPECT_EQ(o.visible, 1) << "now in view behind the turned camera";
    EXPECT_EQ(pixel(600, 400), (Rgb{255, 255, 255}));
}

// While the object is off, the frame end still clears update. Switching it on has to request a new
// visibility test, or the object would stay unseen until it or the camera moved.
TEST_F(GlObjects, AnObjectSwitchedOnLaterIsSeen) {
    cObject& o = addQuad(0, 0, 0, -10);
    o.active = false;
    render();
    endFrame();
    ASSERT_FALSE(o.update) << "the frame end cleared it";
    // Goes through the script command, since writing o.active directly would leave update false.
    Command c;
    setCommandName(c, "active");
    c.args[0] = 1;
    int32_t out = 0;
    ASSERT_EQ(runObjectCommand(e(), o, c, out), 0);
    render();
    EXPECT_EQ(o.visible, 1);
    EXPECT_EQ(pixel(600, 400), (Rgb{255, 255, 255}));
}

// With red (1, 0, 0) over grey 0.5, mode 2 gives 2 * 1 * 0.5 = 1 in red and 0 in the other
// channels, while mode 3 gives 0.5 + 0.5 = 1 in red and 0 + 0.5 elsewhere. The tolerance of 2
// absorbs rounding, as 0.5 * 255 is 127.5.
TEST_F(GlObjects, BlendModesOverAKnownBackground) {
    struct Case {
        int mode;
        Rgb expected;  // red material over grey 128
    } cases[] = {
        {6, {255, 128, 128}},  // ONE, ONE
        {2, {255, 0, 0}},      // DST_COLOR, SRC_COLOR: 2 * src * dst
        {3, {255, 128, 128}},  // DST_COLOR, ONE: src*dst + dst
        {10, {255, 0, 0}},     // SRC_COLOR, ZERO
        {5, {255, 128, 128}},  // SRC_ALPHA, ONE
    };
    cObject& o = addQuad(0, 0, 0, -10);
    // Alpha stays 1, so SRC_ALPHA, ONE comes out the same as ONE, ONE here; the next test
    // separates such modes.
    material(o).diffuse[1] = material(o).diffuse[2] = 0;
    glClearColor(0.5f, 0.5f, 0.5f, 0);
    for (const Case& c : cases) {
        o.surfaces[0].blendMode = c.mode;
        render();
        Rgb p = pixel(600, 400);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(p[i], c.expected[i], 2) << "mode " << c.mode << " channel " << i;
        endFrame();
    }
}

// Every blend mode gives its own colour: a dark, partly transparent colour
// (0.25, alpha 0.7) over grey 0.4 tells all of them apart.
TEST_F(GlObjects, EveryBlendModeHasItsOwnResult) {
    // The two closest results of different modes are 2 and 7: 0.2 * 255 = 51 and 0.2225 * 255 =
    // 56.7. That is more than twice the tolerance of 2, so no mode can pass for another. Check
    // this spacing again before changing a value.
    const float s = 0.25f, a = 0.7f, d = 0.4f;
    struct Case {
        int mode;
        float expected;
    } cases[] = {
        {0, s},                     // no blending
        {1, s * a + d * (1 - a)},   // SRC_ALPHA, ONE_MINUS_SRC_ALPHA
        {2, s * d + d * s},         // DST_COLOR, SRC_COLOR
        {3, s * d + d},             // DST_COLOR, ONE
        {4, s * a + d * d},         // SRC_ALPHA, DST_COLOR
        {5, s * a + d},             // SRC_ALPHA, ONE
        {6, s + d},                 // ONE, ONE
        {7, s * s + d * d},         // SRC_COLOR, DST_COLOR
        {8, s * d + d * a},         // DST_COLOR, SRC_ALPHA
        {10, s * s},                // SRC_COLOR, ZERO
        {11, s * a + d * (1 - a)},  // numbers without a mode blend "over"
    };
    cObject& o = addQuad(0, 0, 0, -10);
    // All three channels carry the same value over a grey background, so one expected number
    // serves each of them.
    for (int i = 0; i < 3; ++i) material(o).diffuse[i] = s;
    material(o).diffuse[3] = a;
    glClearColor(d, d, d, 0);
    for (const Case& c : cases) {
        o.surfaces[0].blendMode = c.mode;
        render();
        Rgb p = pixel(600, 400);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(p[i], c.expected * 255, 2) << "mode " << c.mode << " channel " << i;
        endFrame();
    }
}

// The white material leaves the texture values as they are: 64 + 128 = 192 when added, 64 * 128 /
// 255 = 32 when multiplied.
TEST_F(GlObjects, LightMapAddsOrMultiplies) {
    cObject& o = addQuad(0, 0, 0, -10);
    material(o).baseTexture = static_cast<int16_t>(solidTexture(64));
    material(o).lightTexture = static_cast<int16_t>(solidTexture(128));
    render();
    EXPECT_NEAR(pixel(600, 400)[0], 192, 2) << "lmmode 0: base + light map";
    endFrame();
    o.lmmode = true;
    render();
    EXPECT_NEAR(pixel(600, 400)[0], 32, 2) << "lmmode 1: base * light map";
    endFrame();
    // lmmode is still on here, so a result of 64 shows that the engine switch overrides the
    // object's mode.
    e().lightMaps = false;
    render();
    EXPECT_NEAR(pixel(600, 400)[0], 64, 2) << "light maps switched off";
}

// Two flags work together: translucent on the material takes it out of the first pass, and alpha
// on the object admits it to the second. With only the first set, the quad appears in neither.
// Half alpha over black gives 0.5 * 255, about 128.
TEST_F(GlObjects, TransparentAndTranslucentMaterials) {
    cObject& o = addQuad(0, 0, 0, -10);
    material(o).diffuse[3] = 0;
    render();
    EXPECT_EQ(pixel(600, 400), (Rgb{0, 0, 0})) << "diffuse alpha 0 is never drawn";
    EXPECT_EQ(e().trianglesDrawn, 0);
    endFrame();
    material(o).diffuse[3] = 0.5f;
    material(o).translucent = true;
    render();
    EXPECT_NEAR(pixel(600, 400)[0], 0, 1) << "a translucent material waits for the second pass";
    endFrame();
    o.alpha = true;
    render();
    EXPECT_NEAR(pixel(600, 400)[0], 128, 2) << "drawn half over the background in the second pass";
}

// The quad's six indices 0, 1, 2, 0, 2, 3 are read two at a time, which gives three lines. The
// left edge from vertex 3 to 0 is not among them. The counter still reports the material's two
// faces, not the number of lines.
TEST_F(GlObjects, LineModeDrawsIndexPairs) {
    cObject& o = addQuad(0, 0, 0, -10);
    o.drawMode = GL_LINES;
    render();
    // Pairs (0,1), (2,0), (2,3): the bottom edge, the diagonal, the top edge.
    EXPECT_EQ(pixel(600, 400), (Rgb{255, 255, 255})) << "on the diagonal";
    EXPECT_EQ(pixel(560, 400), (Rgb{0, 0, 0})) << "inside the quad, off every line";
    EXPECT_EQ(e().trianglesDrawn, 2);
}

}  // namespace

namespace {

// Every way of drawing an object leaves the GL state of the frame as the
// passes found it: the frame-end check counts no fault, in mono and stereo.
TEST_F(GlObjects, DrawingLeavesTheBaselineState) {
    // The set-up functions capture nothing, so they convert to plain function pointers; whatever
    // they need, such as the texture, is passed in.
    struct Case {
        const char* what;
        void (*setUp)(cObject& o, Material& m, int texture);
    } cases[] = {
        {"plain", [](cObject&, Material&, int) {}},
        {"lit and textured",
         [](cObject& o, Material& m, int t) {
             o.unlit = false;
             m.baseTexture = static_cast<int16_t>(t);
         }},
        {"translucent",
         [](cObject& o, Material& m, int) {
             m.diffuse[3] = 0.5f;
             m.translucent = true;
             o.alpha = true;
         }},
        {"blend mode, alpha test, no depth writes",
         [](cObject& o, Material&, int) {
             o.surfaces[0].blendMode = 6;
             o.transp = true;
             o.mask = false;
         }},
        {"clockwise, culling off, lines",
         [](cObject& o, Material&, int) {
             o.frontFace = cullingOff;
             o.drawMode = GL_LINES;
         }},
        {"light map", [](cObject&, Material& m, int t) { m.lightTexture = static_cast<int16_t>(t); }},
    };
    int texture = solidTexture(200);
    for (bool stereo : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            cObject& o = addQuad(0, 0, 0, -10);
            c.setUp(o, material(o), texture);
            e().stereo = stereo;
            ASSERT_TRUE(frameBeginAt(e(), clock += 20));
            // A stereo frame draws twice, right eye and then left, between one begin and one end,
            // so state left over from the first eye would also reach the second.
            if (stereo) applyRightEyeView(e());
            frameDraw();
            if (stereo) {
                applyLeftEyeView(e());
                frameDraw();
            }
            frameEnd();
            // Read after frameEnd, where the state is checked. The culprit may be null, and
            // streaming a null string is not allowed, hence the fallback.
            EXPECT_EQ(e().glStateFaults, 0) << (e().glStateCulprit ? e().glStateCulprit : "");
            // Guards against passing for the wrong reason: a frame that draws nothing leaves the
            // state untouched as well.
            EXPECT_GT(e().drawCalls, 0);
            // Empties slot 0 before the next case; addQuad overwrites the slot without freeing
            // what was in it.
            deleteObject(e(), 0);
        }
    e().stereo = false;
}

// The bare shape of an object writes the depth its full draw writes, also
// where an alpha test cuts the full draw (drawn in full then); drawn bare it
// leaves the state as it found it.
TEST_F(GlObjects, ShapeDrawWritesTheDepthOfTheFullDraw) {
    struct Case {
        const char* what;
        void (*setUp)(cObject&, Material&, int texture);
        // drawn tells whether the full draw leaves depth at the quad's middle. bare tells whether
        // the shape draw must leave the GL state unchanged; it is false where the shape falls back
        // to the full draw.
        bool drawn, bare;
    } cases[] = {
        {"lit and textured",
         [](cObject& o, Material& m, int t) {
             o.unlit = false;
             m.baseTexture = static_cast<int16_t>(t);
         },
         true, true},
        {"seen from behind", [](cObject& o, Material&, int) { o.frontFace = GL_CW; }, false, true},
        {"cut by its alpha test",
         [](cObject&, Material& m, int) {
             // Alpha 0.3 is below the cutoff of 0.5, so every fragment is rejected and the depth
             // stays at its cleared value.
             m.diffuse[3] = 0.3f;
             m.alphaCutoff = 0.5f;
         },
         false, false},
    };
    const int texture = solidTexture(200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cObject& o = addQuad(0, 0, 0, -10);
        c.setUp(o, material(o), texture);
        // Opens the frame and leaves it open, so both depth measurements below run inside it,
        // before endFrame.
        render();
        // The depth at the quad's middle and beside it after one draw.
        auto depths = [&](int (*draw)(Engine&, cObject&), bool sameState) {
            PassState scene;
            scene.vertexArray = scene.texCoordArray = scene.normalArray = Switch::on;
            scene.texture2D = scene.depthTest = Switch::on;
            // What a full draw changes comes back with the scope.
            scene.colorMaterial = Switch::off;
            scene.frontFace = GL_CW;
            scene.shadeModel = GL_FLAT;
            scene.groups = SAVE_CURRENT;
            PassScope scope(scene);
            // Each draw starts from a cleared depth buffer; otherwise the second would find the
            // depth left by the first. The snapshot follows the scope and the clear, so it holds
            // exactly what the draw finds.
            glClear(GL_DEPTH_BUFFER_BIT);
            const GlSnapshot before = readGlSnapshot();
            draw(e(), o);
            char difference[256];
            if (sameState) {
                EXPECT_EQ(describeGlDifference(before, readGlSnapshot(), difference, 256), 0) << difference;
            }
            std::vector<float> d(2);
            glReadPixels(600, 400, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d[0]);
            glReadPixels(50, 50, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d[1]);
            return d;
        };
        // The wrapper fixes drawObject's third argument at 0 to fit the two-parameter pointer. The
        // full draw may change state, so it is not compared.
        const std::vector<float> full =
            depths([](Engine& e, cObject& x) { return drawObject(e, x, 0); }, false);
        const std::vector<float> shape = depths(drawObjectShape, c.bare);
        // Compared without tolerance: the shape has to reach the very same depth values as the
        // full draw, not merely close ones.
        EXPECT_EQ(shape, full);
        EXPECT_EQ(full[0] < 1.0f, c.drawn);
        EXPECT_EQ(full[1], 1.0f);
        endFrame();
        deleteObject(e(), 0);
    }
}

}  // namespace
