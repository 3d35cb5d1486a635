// The clamps of the effects' "settings" and "numelems" values, from the
// value given to the value stored.
#include "effects/render_target.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The driver never sends these two, but a script value can, so both tables put them through the
// clamps.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// A request is rounded up to the next power of two and then held within 64 to 4096, so 64.5 gives
// 128 and 4097 gives 4096. NaN takes the lower limit. A driver maximum of 0 sets no limit: 5000
// still gives 4096.
TEST(EffectTextureSide, IsAPowerOfTwoWithinTheLimits) {
    struct Case {
        float requested;
        int driverMax;
        int32_t side;
    } cases[] = {
        {-5, 16384, 64},     {0, 16384, 64},      {1, 16384, 64},     {63.9f, 16384, 64}, {64, 16384, 64},
        {64.5f, 16384, 128}, {300, 16384, 512},   {512, 16384, 512},  {513, 16384, 1024}, {4096, 16384, 4096},
        {4097, 16384, 4096}, {1e9f, 16384, 4096}, {inf, 16384, 4096}, {-inf, 16384, 64},  {nan, 16384, 64},
        {3000, 2048, 2048},  {1500, 2048, 2048},  {1000, 2048, 1024}, {5000, 0, 4096},    {100, 1000, 128},
    };
    for (const Case& c : cases)
        EXPECT_EQ(effectTextureSide(c.requested, c.driverMax), c.side)
            << c.requested << " under " << c.driverMax;
}

// The fraction is dropped, so 0.9 gives 0 and 4.7 gives 4. Infinity is held at 64, whereas NaN
// gives 0.
TEST(EffectCopyCount, IsHeldWithinZeroToSixtyFour) {
    struct Case {
        float requested;
        int32_t count;
    } cases[] = {{-1, 0},  {-1e20f, 0}, {0, 0},     {0.9f, 0},   {1, 1},    {4.7f, 4}, {63, 63},
                 {64, 64}, {65, 64},    {1e6f, 64}, {1e20f, 64}, {inf, 64}, {nan, 0}};
    for (const Case& c : cases) EXPECT_EQ(effectCopyCount(c.requested), c.count) << c.requested;
}

}  // namespace
