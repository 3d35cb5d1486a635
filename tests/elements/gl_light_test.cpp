// Lights on a real context: what each command and the frame placement leave
// in the GL light state.
#include <GL/gl.h>

#include <cmath>
#include <limits>

#include "elements/light.h"
#include "engine/command_entry.h"
#include "engine/frame.h"
#include "script/command.h"
#include "tests/support/handled_command.h"
#include "tests/support/headless_gl_fixture.h"
#include "view/camera.h"

namespace {

class GlLight : public HeadlessGlTest {
protected:
    // Runs a command of `category` through the engine's command entry.
    int32_t run(uint8_t category, const char* name, float index, float a = 0, float b = 0, float c = 0) {
        return runHandled(e(), category, name, index, {a, b, c});
    }
    int32_t newLight(float objectIndex) { return run(CATEGORY_NEW, "cLight", objectIndex); }
    void light(const char* name, int slot, float a = 0, float b = 0, float c = 0) {
        run(CATEGORY_LIGHT, name, static_cast<float>(slot), a, b, c);
    }
    static void expectLight(GLenum light, GLenum name, std::initializer_list<float> expected,
                            const char* what) {
        float got[4] = {-9, -9, -9, -9};
        glGetLightfv(light, name, got);
        int k = 0;
        for (float v : expected) EXPECT_FLOAT_EQ(got[k++], v) << what << ", component " << k - 1;
    }
};

TEST_F(GlLight, PositionIsStoredSentAndNotifiesOnlyWhenItChanges) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float objectIndex;
        float x, y, z;
        float stored[3];
        bool repeatNotifies;
    } cases[] = {
        {"free: z is negated", -1, 1, 2, 3, {1, 2, -3}, false},
        {"bound: z as given", 0, 1, 2, 3, {1, 2, 3}, false},
        {"NaN is always a change", -1, nan, 2, 3, {nan, 2, -3}, true},
    };
    glMatrixMode(GL_MODELVIEW);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int slot = newLight(c.objectIndex);
        ASSERT_GE(slot, 0);
        const cLight& l = *e().lights[slot];
        glLoadIdentity();
        e().viewChanged = false;
        light("position", slot, c.x, c.y, c.z);
        for (int k = 0; k < 3; ++k)
            if (std::isnan(c.stored[k]))
                EXPECT_TRUE(std::isnan(l.position[k]));
            else
                EXPECT_FLOAT_EQ(l.position[k], c.stored[k]);
        EXPECT_TRUE(e().viewChanged) << "first send";
        if (!std::isnan(c.x))
            expectLight(l.glLight, GL_POSITION, {c.stored[0], c.stored[1], c.stored[2], 1}, "sent");

        // The same position again is sent again (it lands shifted under the
        // new modelview) but notifies only when it reads as changed.
        e().viewChanged = false;
        glTranslatef(10, 0, 0);
        light("position", slot, c.x, c.y, c.z);
        EXPECT_EQ(e().viewChanged, c.repeatNotifies) << "repeat";
        if (!std::isnan(c.x))
            expectLight(l.glLight, GL_POSITION, {c.stored[0] + 10, c.stored[1], c.stored[2], 1},
                        "sent again");
        run(CATEGORY_DELETE, "cLight", static_cast<float>(slot));
    }
    glLoadIdentity();
}

TEST_F(GlLight, SlotsAreReusedLowestFirstAndEachDrivesItsOwnGlLight) {
    for (int expected : {0, 1, 2}) EXPECT_EQ(newLight(-1), expected);
    light("active", 1, 1);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    run(CATEGORY_DELETE, "cLight", 1);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1)) << "deletion switches the GL light off";
    EXPECT_EQ(e().lightCount, 3);
    EXPECT_EQ(newLight(-1), 1);
    EXPECT_EQ(newLight(-1), 3);
    EXPECT_EQ(e().lightCount, 4);
    EXPECT_EQ(e().lights[1]->glLight, static_cast<GLenum>(GL_LIGHT1));
    EXPECT_EQ(e().lights[3]->glLight, static_cast<GLenum>(GL_LIGHT3));

    // A new light is white and dark; GL's own default for lights 1 to 7 is a
    // black ambient and diffuse colour.
    expectLight(GL_LIGHT3, GL_AMBIENT, {1, 1, 1, 1}, "new ambient");
    expectLight(GL_LIGHT3, GL_DIFFUSE, {1, 1, 1, 1}, "new diffuse");
    expectLight(GL_LIGHT3, GL_SPECULAR, {1, 1, 1, 1}, "new specular");
    float localViewer = 0;
    glGetFloatv(GL_LIGHT_MODEL_LOCAL_VIEWER, &localViewer);
    EXPECT_EQ(localViewer, 1.0f);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT3));

    light("active", 3, 1);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT3));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
    light("diffuse", 3, 0.5f, 0.25f, 0.125f);
    expectLight(GL_LIGHT3, GL_DIFFUSE, {0.5f, 0.25f, 0.125f, 1}, "diffuse");
    light("ambient", 3, 0.1f, 0.2f, 0.3f);
    expectLight(GL_LIGHT3, GL_AMBIENT, {0.1f, 0.2f, 0.3f, 1}, "ambient");
    light("specular", 3, 0, 0, 0);
    expectLight(GL_LIGHT3, GL_SPECULAR, {0, 0, 0, 1}, "specular");
    expectLight(GL_LIGHT1, GL_DIFFUSE, {1, 1, 1, 1}, "light 1 untouched");

    for (int expected : {4, 5, 6, 7}) EXPECT_EQ(newLight(-1), expected);
    EXPECT_EQ(newLight(-1), -1) << "a ninth light";
    EXPECT_EQ(e().lightCount, 8);
}

TEST_F(GlLight, ANewLightInASpotsSlotIsNoSpot) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    ASSERT_EQ(newLight(-1), 0);
    light("exponent", 0, 5);
    light("cutoff", 0, 30);
    light("attenuation", 0, 2);
    light("direction", 0, 0, 0, 1);
    expectLight(GL_LIGHT0, GL_SPOT_EXPONENT, {5}, "exponent");
    expectLight(GL_LIGHT0, GL_SPOT_CUTOFF, {30}, "cutoff");
    expectLight(GL_LIGHT0, GL_CONSTANT_ATTENUATION, {2}, "attenuation");
    expectLight(GL_LIGHT0, GL_SPOT_DIRECTION, {0, 0, 1}, "direction keeps the sign of z");
    run(CATEGORY_DELETE, "cLight", 0);
    ASSERT_EQ(newLight(-1), 0);
    expectLight(GL_LIGHT0, GL_SPOT_EXPONENT, {0}, "exponent");
    expectLight(GL_LIGHT0, GL_SPOT_CUTOFF, {180}, "cutoff");
    expectLight(GL_LIGHT0, GL_CONSTANT_ATTENUATION, {1}, "attenuation");
    expectLight(GL_LIGHT0, GL_SPOT_DIRECTION, {0, 0, -1}, "direction");
}

// The frame places lights under the camera: a position and a direction sent
// while another modelview was current land where the camera puts them, for
// a free light and for one whose object is missing (it keeps its place).
// The frame leaves the GL state as it found it.
TEST_F(GlLight, TheSceneSendsPositionAndDirectionAgainUnderTheCamera) {
    struct Case {
        const char* what;
        float objectIndex;
        float expectedZ;  // of the position (1, 2, 3) seen from the camera
    } cases[] = {{"free", -1, -8}, {"bound to an empty object slot", 5, -2}};
    glMatrixMode(GL_MODELVIEW);
    setCameraPosition(e(), 0, 0, -5);  // five units back
    int32_t clock = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        glLoadIdentity();
        glRotatef(180, 0, 1, 0);  // what a command drained between frames may meet
        ASSERT_EQ(newLight(c.objectIndex), 0);
        light("position", 0, 1, 2, 3);
        light("direction", 0, 0, 0, -1);
        ASSERT_TRUE(frameBeginAt(e(), clock += 20));
        frameDraw();
        frameEnd();
        EXPECT_EQ(e().glStateFaults, 0) << (e().glStateCulprit ? e().glStateCulprit : "");
        expectLight(GL_LIGHT0, GL_POSITION, {1, 2, c.expectedZ, 1}, "position");
        expectLight(GL_LIGHT0, GL_SPOT_DIRECTION, {0, 0, -1}, "direction");
        run(CATEGORY_DELETE, "cLight", 0);
    }
}

}  // namespace
