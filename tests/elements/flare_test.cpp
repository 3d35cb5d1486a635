// Lens flares without a context: the commands and the fade counter.
#include "elements/flare.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/engine.h"
#include "dispatch/registry.h"
#include "script/command.h"

namespace {

// Each test gets a fresh engine with one flare in slot 0, and commands go straight to
// runFlareCommand.
class Flares : public ::testing::Test {
protected:
    void SetUp() override {
        e = std::make_unique<Engine>();
        ASSERT_EQ(createFlare(*e, -1), 0);
    }
    void TearDown() override { removeAllElements(*e); }
    cFlare& f() { return *e->flares[0]; }
    void command(const char* name, float a = 0, float b = 0, float c = 0, float d = 0) {
        Command command;
        setCommand(command, CATEGORY_FLARE, name, 0, {a, b, c, d});
        // Preset to a value no command answers, so a command that leaves out unwritten fails the
        // check below. Refused values still have to answer 0.
        int32_t out = -77;
        EXPECT_EQ(runFlareCommand(*e, f(), command, out), 0) << name;
        EXPECT_EQ(out, 0) << name;
    }
    std::unique_ptr<Engine> e;
};

TEST_F(Flares, NewFlaresTestByReadBackOnlyWhenTheEngineAllowsIt) {
    EXPECT_EQ(f().testMode, FLARE_OCCLUDED);
    // Cleared between the two creations, so the second flare shows the mode picked without
    // read-back.
    e->flareOcclusion = false;
    ASSERT_EQ(createFlare(*e, -1), 1);
    EXPECT_EQ(e->flares[1]->testMode, FLARE_DEPTH);
}

TEST_F(Flares, SpeedSetsTheIntervalAndTheStepOrIsRefused) {
    struct Case {
        float ms;
        int16_t fadeMs, fadeStep;
    } cases[] = {
        {10, 10, 25}, {300, 300, 0}, {0, 300, 0}, {-4, 300, 0}, {1, 1, 255}, {255, 255, 1},
    };
    // The step is 255 / ms cut to a whole number: 10 gives 25 and 300 gives 0. The rows share one
    // flare, so 0 and -4 must leave the 300 and 0 of the row before them.
    for (const Case& c : cases) {
        command("speed", c.ms);
        EXPECT_EQ(f().fadeMs, c.fadeMs) << c.ms;
        EXPECT_EQ(f().fadeStep, c.fadeStep) << c.ms;
    }
}

TEST_F(Flares, LensKeepsTheSegmentsWhenFewerThanOneAreGiven) {
    command("lens", 0.5f, 0.25f, 8, 1);
    EXPECT_EQ(f().segments, 8);
    EXPECT_TRUE(f().ringStyle);
    // -65535 would become 1 if cut to 16 bits before the test, and so pass as a valid count.
    for (float segments : {0.0f, -3.0f, -65535.0f}) {
        command("lens", 1, 2, segments, 0);
        EXPECT_EQ(f().segments, 8) << segments;
    }
    command("lens", 1, 2, 65536.0f, 0);
    EXPECT_EQ(f().segments, 32767) << "held to 16 bits, not wrapped to 0";
    EXPECT_EQ(f().lensIntensity, 1.0f);
    EXPECT_EQ(f().glare, 2.0f);
    EXPECT_FALSE(f().ringStyle);
}

TEST_F(Flares, CommandsMatchTheFirstKeywordOfTheTable) {
    // The word offset also contains set, so matching in another order would change lensSet
    // instead.
    command("offset", 3, 1.5f, 2, 3);
    EXPECT_EQ(f().lensSet, 0) << "offset comes before set";
    EXPECT_EQ(f().emitOffsets[3][0], 1.0f);
    command("set", 4);
    EXPECT_EQ(f().lensSet, 4);
    command("test", 3);
    EXPECT_EQ(f().testMode, FLARE_OCCLUDED) << "only 0, 1 and 2";
    command("test", 0);
    EXPECT_EQ(f().testMode, FLARE_ON_TOP);
    // The script's z is stored negated.
    command("position", 1, 2, 3);
    EXPECT_EQ(f().position[2], -3.0f);
    command("color", 0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(f().colour[3], 0.4f);
    // More calls than the list holds: the count stops at the capacity while each call still
    // answers 0.
    for (int k = 0; k < 1001; ++k) command("texture", static_cast<float>(k));
    EXPECT_EQ(f().textureCount, flareListCapacity);
    for (int k = 0; k < 1001; ++k) command("add", 7, 0, static_cast<float>(k));
    EXPECT_EQ(f().emitPointCount, flareListCapacity);
    EXPECT_EQ(f().objectIndex, 7);
}

// With step 25 the counter passes 255 once on the way up and comes back to
// exactly 0; a counter left between steps by a new step ends off the ends.
TEST(FlareFade, CountersRunInStepsAndStopOnlyPastTheEnds) {
    std::vector<int> up, down;
    int16_t counter = 0;
    // The end is tested before the step: 250 is below 255 and moves to 275, which then stays.
    for (int i = 0; i < 13; ++i) {
        stepFade(counter, true, 25);
        up.push_back(counter);
    }
    EXPECT_EQ(up, (std::vector<int>{25, 50, 75, 100, 125, 150, 175, 200, 225, 250, 275, 275, 275}));
    for (int i = 0; i < 13; ++i) {
        stepFade(counter, false, 25);
        down.push_back(counter);
    }
    EXPECT_EQ(down, (std::vector<int>{250, 225, 200, 175, 150, 125, 100, 75, 50, 25, 0, 0, 0}));
    // 40 goes to 15, then to -10, as 15 is still above 0.
    counter = 40;
    stepFade(counter, false, 25);
    stepFade(counter, false, 25);
    EXPECT_EQ(counter, -10);
    stepFade(counter, false, 25);
    EXPECT_EQ(counter, -10) << "below 0: no further step down";
    counter = 100;
    stepFade(counter, true, 0);
    EXPECT_EQ(counter, 100) << "step 0 never moves";
}

}  // namespace
