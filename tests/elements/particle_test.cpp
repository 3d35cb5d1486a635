// Particle systems without a context: the commands and the pool's runs, with
// the render thread's generator seeded.
#include "elements/particle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/engine.h"
#include "core/random.h"
#include "dispatch/registry.h"
#include "script/command.h"

namespace {

// Unit vectors along x and y, so a quad's corner offsets show up unmixed in its x and y values.
const float right[3] = {1, 0, 0};
const float up[3] = {0, 1, 0};

// Every test works on one particle system in slot 0, with the random state seeded so that births
// repeat exactly. Commands change the system's settings or its pool, and the pool is then run in
// one of three ways: POOL_RUN lets the ramp grow and births happen, POOL_STEP also moves and ages
// the particles, and POOL_AS_IS only writes quads for another draw of the same frame.
class Particles : public ::testing::Test {
protected:
    void SetUp() override {
        e = std::make_unique<Engine>();
        e->randomState = 12345;
        ASSERT_EQ(createParticleSystem(*e, -1), 0);
    }
    void TearDown() override { removeAllElements(*e); }
    cParticle& p() { return *e->particleSystems[0]; }
    void command(const char* name, float a = 0, float b = 0, float c = 0, float d = 0) {
        Command command;
        setCommand(command, CATEGORY_PARTICLE, name, 0, {a, b, c, d});
        int32_t out = -77;
        // Refused values also return code 0 and result 0, so a refusal can only be seen in a field
        // that did not change.
        EXPECT_EQ(runParticleCommand(*e, p(), command, out), 0) << name;
        EXPECT_EQ(out, 0) << name;
    }
    int32_t run(PoolRun how) { return runParticlePool(*e, p(), right, up, how); }
    // Runs until every particle of the pool has been born.
    void runWholePool() {
        while (p().liveCount < p().count) run(POOL_RUN);
    }
    std::unique_ptr<Engine> e;
};

TEST_F(Particles, TheRampBringsInTwoMoreParticlesPerRunUpToThePool) {
    command("total", 7);
    // The ramp goes up by two and is cut at the pool size: 6 + 2 would be 8, but the pool holds 7.
    for (int expected : {2, 4, 6, 7, 7}) {
        EXPECT_EQ(run(POOL_RUN), expected);
        EXPECT_EQ(p().liveCount, expected);
    }
    // A further draw of the frame neither grows the ramp nor births.
    command("total", 10);
    EXPECT_EQ(run(POOL_AS_IS), 7) << "a new pool keeps liveCount";
    EXPECT_EQ(p().particles[0].remaining, 0) << "nothing born in a further draw";
    // The ramp goes on from the kept 7, so the next run gives 9 and not 2.
    EXPECT_EQ(run(POOL_RUN), 9);
}

TEST_F(Particles, APoolMadeSmallerThanLiveCountIsNeverRunPastItsEnd) {
    runWholePool();
    ASSERT_EQ(p().liveCount, 50);
    command("total", 3);
    EXPECT_EQ(p().liveCount, 50) << "kept";
    // liveCount is still 50 while the pool holds 3, so the loop has to be bounded by the smaller
    // of the two.
    EXPECT_EQ(run(POOL_AS_IS), 3) << "quads written for the pool only";
    EXPECT_EQ(run(POOL_STEP), 3) << "the whole new pool runs";
    EXPECT_EQ(p().liveCount, 3);
    // An empty pool is a valid size, and both kinds of run must cope with it.
    command("total", 0);
    EXPECT_EQ(run(POOL_STEP), 0);
    EXPECT_EQ(run(POOL_AS_IS), 0);
}

// The generator is drawn in the documented order: lifetime, x, y, z of the
// birth offset, then the jitter on x, y, z.
TEST_F(Particles, BirthsDrawLifetimeOffsetAndJitterInOrder) {
    command("position", 10, 20, 30);
    command("volume", 5, 2, 0);
    command("radius", 2);
    command("life", 7);
    // The copy is taken just before the run. nextRandom advances it, so each expectation below
    // uses up one value and their order is part of the test.
    uint32_t state = e->randomState;
    run(POOL_RUN);
    const Particle& q = p().particles[0];
    EXPECT_EQ(q.remaining, nextRandom(state) % 7 + 1);
    // A volume of 5 gives a remainder by 11, so 0 to 10 becomes an x from 5 to 15 around position
    // 10.
    EXPECT_FLOAT_EQ(q.position[0], static_cast<float>(nextRandom(state) % 11) + 10 - 5);
    EXPECT_FLOAT_EQ(q.position[1], static_cast<float>(nextRandom(state) % 5) + 20 - 2);
    // With no volume the remainder by 1 is 0, but the draw still happens; skipping it would shift
    // every later value. Position z 30 is stored as -30.
    EXPECT_FLOAT_EQ(q.position[2], static_cast<float>(nextRandom(state) % 1) - 30);
    // A draw of 0 to 99 becomes -1 to 0.98, then is scaled by the radius 2.
    for (int a = 0; a < 3; ++a)
        EXPECT_FLOAT_EQ(q.jitter[a], static_cast<float>(((nextRandom(state) % 100) / 50.0 - 1.0) * 2));
    EXPECT_EQ(p().particles[1].remaining, nextRandom(state) % 7 + 1) << "the next particle goes on";
}

TEST_F(Particles, VolumeBirthsLieOnWholeUnitsWithinTheVolume) {
    command("total", 2000);
    command("volume", 5, 5, 5);
    runWholePool();
    // Both start outside the possible range, so the first value replaces them. With 6000
    // fixed-seed values both ends of the volume get reached.
    int lowest = 99, highest = -99;
    for (int k = 0; k < p().count; ++k)
        for (float v : p().particles[k].position) {
            ASSERT_EQ(v, std::floor(v)) << "particle " << k;
            ASSERT_GE(v, -5);
            ASSERT_LE(v, 5);
            lowest = std::min(lowest, static_cast<int>(v));
            highest = std::max(highest, static_cast<int>(v));
        }
    EXPECT_EQ(lowest, -5);
    EXPECT_EQ(highest, 5);
}

TEST_F(Particles, OutOfRangeValuesAreRefusedOrHeldAtZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A life must lie in 1 to 32767; anything else leaves the default 20 in place.
    command("life", 0);
    command("life", -3);
    command("life", 32768);
    command("life", nan);
    EXPECT_EQ(p().life, 20);
    command("life", 32767);
    EXPECT_EQ(p().life, 32767);
    command("life", 1);
    EXPECT_EQ(p().life, 1);

    command("total", -1);
    command("total", 32768);
    command("total", nan);
    EXPECT_EQ(p().count, 50);
    command("total", 32767);
    EXPECT_EQ(p().count, 32767);

    // Unlike life and total, a bad volume is stored as 0 instead of being refused. A good one is
    // stored doubled, 3 as 6.
    command("volume", -2, nan, 3);
    EXPECT_EQ(p().volume[0], 0.0f);
    EXPECT_EQ(p().volume[1], 0.0f);
    EXPECT_EQ(p().volume[2], 6.0f);
    // Births with life 1 and a held volume take no remainder by zero.
    command("total", 4);
    runWholePool();
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(p().particles[k].remaining, 1);
        EXPECT_EQ(p().particles[k].position[0], 0.0f);
    }
}

TEST_F(Particles, ImmortalParticlesKeepStepsAndTakeANewStartColourAtOnce) {
    command("total", 2);
    command("rgb1", 1, 1, 1);
    command("rgb2", 0, 0, 0);
    command("life", 1);
    // This stops ageing but not the steps themselves, so the colour goes on changing: 1 - 3 * 1 =
    // -2 after three steps.
    command("dead", 0);
    runWholePool();
    const float step = p().particles[0].colourStep[0];
    EXPECT_FLOAT_EQ(step, -1.0f) << "a life of one step";
    for (int i = 0; i < 3; ++i) run(POOL_STEP);
    EXPECT_EQ(p().particles[0].remaining, 1) << "never dies";
    EXPECT_FLOAT_EQ(p().particles[0].colour[0], -2.0f) << "runs past the end colour";
    command("rgb1", 0.5f, 0.25f, 0);
    // No run lies between the command and this check, so "rgb1" itself must write to the particles
    // already born.
    EXPECT_FLOAT_EQ(p().particles[1].colour[0], 0.5f);
    EXPECT_FLOAT_EQ(p().particles[1].colour[1], 0.25f);

    command("dead", 1);
    run(POOL_STEP);
    EXPECT_EQ(p().particles[0].remaining, 0) << "ageing again: due to be born";
}

TEST_F(Particles, StepsMoveByJitterDriftAndTheVelocityBeforeAcceleration) {
    command("total", 1);
    command("direct", 1, 0, 0);
    command("accel", 0, 2, 0);
    command("life", 1000);
    // The first run gives birth and the second finds nothing to do; neither may move the particle.
    run(POOL_RUN);
    run(POOL_RUN);
    const Particle& q = p().particles[0];
    EXPECT_FLOAT_EQ(q.position[0], 0) << "no step due";
    // Position takes the old velocity before acceleration is added: y goes 0, then 2, while the
    // velocity goes 2, then 4. The drift adds 1 to x per step.
    run(POOL_STEP);
    run(POOL_STEP);
    EXPECT_FLOAT_EQ(q.position[0], 2);
    EXPECT_FLOAT_EQ(q.position[1], 2) << "0 then 2";
    EXPECT_FLOAT_EQ(q.velocity[1], 4);
    // The quad faces along R and U around the particle.
    EXPECT_FLOAT_EQ(p().quadVertices[0], 2 - 1);
    EXPECT_FLOAT_EQ(p().quadVertices[1], 2 + 1);
    EXPECT_FLOAT_EQ(p().quadVertices[6], 2 + 1);
    EXPECT_FLOAT_EQ(p().quadVertices[7], 2 - 1);
}

TEST_F(Particles, SinglePlacesOneParticleAndBirthsThenKeepItsPlace) {
    command("total", 3);
    command("life", 1);
    command("position", 1, 2, 3);
    // The values are the particle's index and an offset from the system's position: x is 1 + 10 =
    // 11.
    command("single", 1, 10, 0, 0);
    command("single", 3, 50, 0, 0);   // beyond the pool
    command("single", -1, 50, 0, 0);  // negative
    EXPECT_TRUE(p().placedOnly);
    const Particle& q = p().particles[1];
    EXPECT_FLOAT_EQ(q.position[0], 11);
    EXPECT_FLOAT_EQ(q.position[2], -3);
    EXPECT_EQ(q.remaining, 1);
    EXPECT_EQ(p().particles[2].remaining, 0);

    runWholePool();
    run(POOL_STEP);  // particle 1 dies
    run(POOL_RUN);   // and is born again where it was
    EXPECT_EQ(q.remaining, 1);
    EXPECT_FLOAT_EQ(q.position[0], 11);
    EXPECT_FLOAT_EQ(p().particles[2].position[0], 0) << "born without a place: left as it was (zero)";
}

TEST_F(Particles, CommandsStoreAsTheirKeywordsSay) {
    command("test", 2);
    EXPECT_EQ(p().depthTest, 1) << "only 0 and 1";
    command("test", 0);
    EXPECT_EQ(p().depthTest, 0);
    command("blend", 0.5f);
    EXPECT_EQ(p().additive, 0) << "truncated";
    command("space", 0);
    EXPECT_TRUE(p().worldSpace);
    // Fractions are cut toward zero, so 1.9 becomes 1 and -2.9 becomes -2. Index 998 is the last
    // one accepted.
    command("offset", 998, 1.9f, -2.9f, 70000);
    EXPECT_EQ(p().emitOffsets[998][0], 1.0f);
    EXPECT_EQ(p().emitOffsets[998][1], -2.0f);
    EXPECT_EQ(p().emitOffsets[998][2], 32767.0f) << "held to 16 bits";
    command("offset", 999, 5, 5, 5);  // ignored
    command("texture", 65537);
    EXPECT_EQ(p().texture, 32767) << "held to 16 bits, not wrapped onto slot 1";
    // A thousand additions overrun the list, which must stop at 998 points.
    for (int k = 0; k < 1000; ++k) command("add", 4, 0, k);
    EXPECT_EQ(p().emitPointCount, 998);
    EXPECT_EQ(p().objectIndex, 4);
}

}  // namespace
