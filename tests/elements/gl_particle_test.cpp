// Particle systems on a real context, drawn by whole frames: one simulation
// per frame whatever the number of draws, and emitters, points and textures
// that are bad or gone, which must draw nothing of them and leave the GL
// state as found.
#include <GL/gl.h>

#include <fstream>

#include "elements/particle.h"
#include "engine/command_entry.h"
#include "engine/frame.h"
#include "script/command.h"
#include "tests/support/handled_command.h"
#include "tests/support/headless_gl_fixture.h"
#include "view/camera.h"

namespace {

class GlParticle : public HeadlessGlTest {
protected:
    int32_t run(uint8_t category, const char* name, float index, float a = 0, float b = 0, float c = 0,
                float d = 0) {
        return runHandled(e(), category, name, index, {a, b, c, d});
    }
    // One frame, drawn once or, in stereo, once per eye.
    void frame(bool stereo = false, int32_t ms = 20) {
        e().stereo = stereo;
        ASSERT_TRUE(frameBeginAt(e(), clock += ms));
        if (stereo) {
            applyRightEyeView(e());
            frameDraw();
            applyLeftEyeView(e());
        }
        frameDraw();
        frameEnd();
        EXPECT_EQ(e().glStateFaults, 0) << (e().glStateCulprit ? e().glStateCulprit : "");
    }
    // A 2 x 2 quad object ten units in front of the camera; its slot.
    int32_t addQuad() {
        std::ofstream(dataFolder + "/quad.obj")
            << "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nf 1 2 3\nf 1 3 4\n";
        const int32_t slot = run(CATEGORY_LOAD, "quad", -1);
        run(CATEGORY_OBJECT, "position", static_cast<float>(slot), 0, 0, 10);
        run(CATEGORY_OBJECT, "active", static_cast<float>(slot), 1);
        return slot;
    }
    // A new system at (0, 0, 10) sending particles along x that live 1000
    // ms and are not recycled, stepping every 20 ms, of `total` particles
    // (0: the default), active; its slot.
    int32_t emitterAlongX(float total = 0) {
        const int32_t s = run(CATEGORY_NEW, "cParticle", -1);
        if (s < 0) return s;
        const float slot = static_cast<float>(s);
        if (total > 0) run(CATEGORY_PARTICLE, "total", slot, total);
        run(CATEGORY_PARTICLE, "position", slot, 0, 0, 10);
        run(CATEGORY_PARTICLE, "direct", slot, 1, 0, 0);
        run(CATEGORY_PARTICLE, "life", slot, 1000);
        run(CATEGORY_PARTICLE, "dead", slot, 0);
        run(CATEGORY_PARTICLE, "speed", slot, 20);
        run(CATEGORY_PARTICLE, "active", slot, 1);
        return s;
    }
    int32_t clock = 1000;
};

TEST_F(GlParticle, AFrameDrawnForTwoEyesRunsTheSystemOnce) {
    // One step due a frame (a shorter interval would catch up more).
    const int32_t s = emitterAlongX();
    ASSERT_EQ(s, 0);
    const cParticle& p = *e().particleSystems[s];
    for (int n = 1; n <= 4; ++n) {
        frame(true);
        EXPECT_EQ(p.liveCount, 2 * n) << "frame " << n;
        // Born in the first frame, one step in every later one.
        EXPECT_FLOAT_EQ(p.particles[0].position[0], static_cast<float>(n - 1)) << "frame " << n;
        EXPECT_EQ(e().trianglesDrawn, 2 * 2 * p.liveCount) << "both eyes drew every live particle";
    }
}

// A system stepping every 20 ms, played for 400 ms of clock at 20, 50 and
// 100 ms a frame: every step due runs the pool, so as many particles are
// emitted and the first has moved as far at every frame rate.
TEST_F(GlParticle, EmissionAndStepsKeepTheClockAtAnyFrameRate) {
    for (int32_t ms : {20, 50, 100}) {
        const int32_t s = emitterAlongX(500);
        ASSERT_GE(s, 0);
        const cParticle& p = *e().particleSystems[s];
        for (int k = 0; k < 400 / ms; ++k) frame(false, ms);
        const int32_t steps = 400 / 20;
        EXPECT_NEAR(p.liveCount, 2 * steps, 2) << "emitted at " << ms << " ms a frame";
        EXPECT_NEAR(p.particles[0].position[0], static_cast<float>(steps - 1), 1.0f) << "stepped at " << ms;
        run(CATEGORY_DELETE, "cParticle", static_cast<float>(s));
    }
}

TEST_F(GlParticle, BadPointsSlotsAndGoneObjectsDrawNothingOfThem) {
    const int32_t quad = addQuad();
    ASSERT_EQ(quad, 0);
    const int32_t s = run(CATEGORY_NEW, "cParticle", 0);
    const float slot = static_cast<float>(s);
    run(CATEGORY_PARTICLE, "add", slot, 0, 0, 2);    // a corner of the quad
    run(CATEGORY_PARTICLE, "add", slot, 0, 5, 0);    // no such surface
    run(CATEGORY_PARTICLE, "add", slot, 0, 0, 99);   // no such vertex
    run(CATEGORY_PARTICLE, "add", slot, 0, -1, -1);  // negative
    run(CATEGORY_PARTICLE, "size", slot, 0.1f);
    run(CATEGORY_PARTICLE, "active", slot, 1);
    const cParticle& p = *e().particleSystems[s];
    for (float texture : {300.0f, -5.0f, 0.0f, 254.0f}) {
        run(CATEGORY_PARTICLE, "texture", slot, texture);
        frame();
    }
    EXPECT_EQ(p.liveCount, 8) << "one good point ran the pool in each of four frames";
    EXPECT_FLOAT_EQ(p.position[0], 1) << "emitter at vertex 2 (1, 1, 0)";
    EXPECT_EQ(e().trianglesDrawn, 2 * 8 + 2) << "and the quad's two";

    run(CATEGORY_DELETE, "cObject", 0);
    frame();
    EXPECT_EQ(p.liveCount, 8) << "the object gone: frozen";
    EXPECT_EQ(e().trianglesDrawn, 0);
    // The slot reused by an object without the emission points.
    std::ofstream(dataFolder + "/dot.obj") << "v 0 0 0\nv 0.1 0 0\nv 0 0.1 0\nf 1 2 3\n";
    ASSERT_EQ(run(CATEGORY_LOAD, "dot", -1), 0);
    run(CATEGORY_OBJECT, "position", 0, 0, 0, 10);
    run(CATEGORY_OBJECT, "active", 0, 1);
    frame();
    frame();
    EXPECT_EQ(p.liveCount, 12) << "vertex 2 exists on the new object too";
    run(CATEGORY_PARTICLE, "add", slot, 5000, 0, 0);  // rebinds to an index beyond the table
    frame();
    EXPECT_EQ(p.liveCount, 12);

    // A free emitter drawn untextured with a slot past the table, deleted
    // while its quads are still bound nowhere.
    const float free = static_cast<float>(run(CATEGORY_NEW, "cParticle", -1));
    run(CATEGORY_PARTICLE, "texture", free, 32767);
    run(CATEGORY_PARTICLE, "position", free, 0, 0, 10);
    run(CATEGORY_PARTICLE, "active", free, 1);
    frame();
    run(CATEGORY_DELETE, "cParticle", free);
    run(CATEGORY_DELETE, "cParticle", slot);
    frame();
    EXPECT_EQ(e().trianglesDrawn, 1) << "the dot's triangle alone";
}

}  // namespace
