// The bake on a real context: a bake that runs out of memory changes no
// material, light lands where the emitter is seen, and materials past
// light-map number 254 get none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/engine.h"
#include "lightmaps/bake.h"
#include "lightmaps/radio.h"
#include "script/command.h"
#include "tests/models/gl_object_fixture.h"
#include "tests/support/failing_allocator.h"
#include "tests/support/handled_command.h"

namespace {

class GlBake : public GlObjects {
protected:
    cRadio& newBaker() {
        runHandled(e(), CATEGORY_NEW, "cRad", 0);
        runHandled(e(), CATEGORY_RADIO, "savemode", 0);
        return *e().radio;
    }
};

// Each of the bake's own allocations (plan, layout, image, world vertices,
// samples, read-back) fails in turn: the bake reports it and every material
// keeps its texture and coordinates.
TEST_F(GlBake, ABakeOutOfMemoryTouchesNoMaterial) {
    const int texture = solidTexture(77);
    cObject& o = addQuad(0, 0, 0, -10);
    o.unlit = false;
    Material& m = material(o);
    m.baseTexture = static_cast<int16_t>(texture);
    cRadio& r = newBaker();
    for (long n = 1; n <= 6; ++n) {
        failing_allocator::arm(n);
        const bool baked = bakeLightMaps(e(), r);
        EXPECT_TRUE(failing_allocator::disarm()) << n;
        EXPECT_FALSE(baked) << n;
        EXPECT_EQ(m.baseTexture, texture) << n;
        EXPECT_EQ(m.lightTexture, 0) << n;
        EXPECT_EQ(m.lightMapData, nullptr) << n;
        EXPECT_EQ(r.bakedCount, 0) << n;
    }
    EXPECT_TRUE(bakeLightMaps(e(), r));
    EXPECT_NE(m.lightMapData, nullptr);
    EXPECT_EQ(m.lightTexture, texture);
}

// An emitter off to the right, one unit before the receiver, is seen from
// the receiver's right corners only: the light map is lit at their points
// and dark at the left corner's.
// Baked through framebuffer objects and through the back buffer (the
// capability switched off), the maps agree within a few levels.
TEST_F(GlBake, TheLightMapIsLitWhereTheEmitterIsSeen) {
    cObject& receiver = addQuad(0, 0, 0, -10);
    receiver.unlit = false;
    addQuad(1, 2.5f, 0, -9).frontFace = cullingOff;
    std::vector<uint8_t> maps[2];
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k == 0 ? "framebuffer object" : "copy");
        e().framebufferObjects = k == 0;
        cRadio& r = newBaker();
        ASSERT_TRUE(bakeLightMaps(e(), r));
        const Material& m = material(receiver);
        ASSERT_NE(m.lightMapData, nullptr);
        // Triangle 0 has the corners (-1, -1), (1, -1), (1, 1); a pixel just
        // inside each of its light-map corners.
        const int32_t* d = m.lightMapData;
        auto level = [&](int x, int y) {
            const uint8_t* p = r.lightMapPixels[1] + 3 * (y * r.mapSize + x);
            return std::max({p[0], p[1], p[2]});
        };
        const int left = level(d[0] + 1, d[1] - 3), rightLow = level(d[4] - 6, d[5] - 3),
                  rightHigh = level(d[8] + 2, d[9] + 5);
        EXPECT_GT(rightLow, 30);
        EXPECT_GT(rightHigh, 30);
        EXPECT_LT(4 * left, std::min(rightLow, rightHigh)) << left;
        maps[k].assign(r.lightMapPixels[1], r.lightMapPixels[1] + 3 * r.mapSize * r.mapSize);
        runHandled(e(), CATEGORY_DELETE, "cRadio", 0);
    }
    e().framebufferObjects = true;
    ASSERT_EQ(maps[0].size(), maps[1].size());
    int far = 0;
    for (size_t p = 0; p < maps[0].size(); ++p) far += std::abs(maps[0][p] - maps[1][p]) > 4;
    EXPECT_LE(far, static_cast<int>(maps[0].size() / 100));
}

TEST_F(GlBake, MaterialsPastNumber254GetNoLightMap) {
    for (int slot = 0; slot < 256; ++slot)
        addQuad(slot, (slot % 16) * 3.0f - 24, (slot / 16) * 3.0f - 24, -60).unlit = false;
    cRadio& r = newBaker();
    runHandled(e(), CATEGORY_RADIO, "lmsize", 16);
    runHandled(e(), CATEGORY_RADIO, "scrsize", 16);
    ASSERT_TRUE(bakeLightMaps(e(), r));
    EXPECT_NE(material(*e().objects[253]).lightMapData, nullptr);
    EXPECT_NE(r.lightMapPixels[254], nullptr);
    for (int slot : {254, 255}) {
        EXPECT_EQ(material(*e().objects[slot]).lightMapData, nullptr) << slot;
        EXPECT_EQ(material(*e().objects[slot]).baseTexture, 0) << slot;
    }
    EXPECT_EQ(r.bakedCount, 254);
}

}  // namespace
