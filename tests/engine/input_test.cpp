// The window procedure: keys, buttons, drags and the wheel, without a window.
#include "engine/input.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/engine.h"
#include "models/object.h"

namespace {

// Each test drives windowProcedure directly with hand-made messages and no window or GL context.
// The procedure takes only the message, so it finds its state through the global `engine`; SetUp
// must point that at a fresh Engine, and TearDown clears it before `owned` frees the Engine.
// `running` is set because key and button messages change nothing while it is false.
class WindowProcedure : public ::testing::Test {
protected:
    void SetUp() override {
        owned = std::make_unique<Engine>();
        owned->running = true;
        engine = owned.get();
    }
    void TearDown() override {
        // Tests put objects made with new straight into the slots, so the fixture has to delete
        // them. Empty slots need no check, as deleting null does nothing, and clearing each slot
        // leaves no dangling pointer in the Engine that `owned` still holds.
        for (cObject*& o : owned->objects) {
            delete o;
            o = nullptr;
        }
        engine = nullptr;
    }
    int64_t send(uint32_t message, uint64_t wParam = 0, int64_t lParam = 0) {
        return windowProcedure(PlatformMessage{message, wParam, lParam});
    }
    int64_t wheel(int delta) {
        // The wheel delta travels as a signed value in the high 16 bits of wParam. Narrowing to
        // uint16_t first stops a negative delta from spreading into the upper half: -120 becomes
        // 0xFF88, and wParam 0xFF880000.
        return send(WM_MOUSEWHEEL, static_cast<uint64_t>(static_cast<uint16_t>(delta)) << 16);
    }
    Engine& e() { return *owned; }
    std::unique_ptr<Engine> owned;
};

TEST_F(WindowProcedure, WheelDeltaUpTo120MovesForwardAboveMovesBack) {
    // With yaw 0 and pitch 0 forward is +z of cameraPos, back is -z.
    struct Case {
        int delta;
        float z;
    } cases[] = {{120, 10}, {60, 10}, {240, -10}, {-120, -10}, {-240, -10}};
    for (const Case& c : cases) {
        // Each step adds to the position, so it starts from 0 for every case. The step is 10 units
        // whatever the size of the delta: 60 and 120 give the same z.
        e().cameraPos[2] = 0;
        wheel(c.delta);
        EXPECT_FLOAT_EQ(e().cameraPos[2], c.z) << c.delta;
    }
}

TEST_F(WindowProcedure, ButtonDownDragAndUp) {
    send(WM_LBUTTONDOWN, 0, makeLParam(100, 50));
    EXPECT_EQ(e().inputState, -1);
    EXPECT_EQ(e().mouse.x, 100);
    EXPECT_EQ(e().mouse.y, 50);
    EXPECT_EQ(e().mousePrev.x, 100);
    e().turnSpeed = 0.5f;
    // The press set mousePrev as well as mouse, so the drag is measured from (100, 50): dx 10 and
    // dy -6, each times the turn speed of 0.5, give yaw 5 and pitch -3.
    send(WM_MOUSEMOVE, 1, makeLParam(110, 44));
    EXPECT_FLOAT_EQ(e().cameraRot[0], -3) << "dy -6 pitches";
    EXPECT_FLOAT_EQ(e().cameraRot[1], 5) << "dx 10 yaws";
    EXPECT_EQ(e().mousePrev.x, 110);
    EXPECT_EQ(e().mousePrev.y, 44);
    send(WM_LBUTTONUP, 0, makeLParam(110, 44));
    EXPECT_EQ(e().inputState, 0);
    send(WM_MOUSEMOVE, 0, makeLParam(300, 300));
    EXPECT_EQ(e().mouse.x, 110) << "moves without a button are not tracked";
    EXPECT_FLOAT_EQ(e().cameraRot[1], 5);

    send(WM_RBUTTONDOWN, 0, makeLParam(7, 8));
    EXPECT_EQ(e().inputState, -2);
    send(WM_RBUTTONUP);
    EXPECT_EQ(e().inputState, 0);
}

TEST_F(WindowProcedure, KeyboardOffStillTracksTheMouseButMovesNothing) {
    // Mouse position and inputState are still recorded with the keyboard off; only the steps that
    // act on them are held back, which is why mousePrev stays at the press point.
    e().keyboard = 0;
    send(WM_LBUTTONDOWN, 0, makeLParam(10, 10));
    send(WM_MOUSEMOVE, 1, makeLParam(40, 30));
    EXPECT_EQ(e().mouse.x, 40);
    EXPECT_EQ(e().mouse.y, 30);
    EXPECT_EQ(e().mousePrev.x, 10) << "no drag step ran";
    EXPECT_FLOAT_EQ(e().cameraRot[0], 0);
    send(WM_KEYDOWN, VK_UP);
    EXPECT_EQ(e().inputState, VK_UP);
    EXPECT_FLOAT_EQ(e().cameraPos[2], 0);
    wheel(120);
    EXPECT_FLOAT_EQ(e().cameraPos[2], 0);
    EXPECT_EQ(send(WM_CLOSE), 1);
    EXPECT_FALSE(e().running) << "close still works";
}

TEST_F(WindowProcedure, MessagesAreIgnoredWhileNotRunning) {
    e().running = false;
    send(WM_KEYDOWN, VK_UP);
    send(WM_LBUTTONDOWN, 0, makeLParam(5, 5));
    EXPECT_EQ(e().inputState, 0);
    EXPECT_EQ(e().mouse.x, 0);
    EXPECT_FLOAT_EQ(e().cameraPos[2], 0);
    EXPECT_EQ(send(WM_CLOSE), 0);
    // The test clears the global itself to reach the null case; the Engine is still owned by the
    // fixture, so it is freed as usual.
    engine = nullptr;
    EXPECT_EQ(send(WM_CLOSE), 0) << "no engine: default handling";
}

TEST_F(WindowProcedure, CloseStopsTheLoop) {
    EXPECT_EQ(send(WM_CLOSE), 1);
    EXPECT_FALSE(e().running);
}

TEST_F(WindowProcedure, OrbitDragKeepsTheDistance) {
    // A focus of -2 is the orbit mode, in which a drag changes the azimuth and elevation and the
    // camera position is worked out from them. The camera starts 20 units from the origin, so the
    // squares must still sum to 400, within float rounding.
    e().focus = -2;
    e().cameraPos[2] = 20;
    send(WM_LBUTTONDOWN, 0, makeLParam(0, 0));
    send(WM_MOUSEMOVE, 1, makeLParam(30, -15));
    EXPECT_FLOAT_EQ(e().orbitAzimuth, 60) << "dx 30 turns the azimuth back";
    EXPECT_FLOAT_EQ(e().orbitElevation, 15);
    const float* c = e().cameraPos;
    EXPECT_NEAR(std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]), 20, 1e-4);
}

TEST_F(WindowProcedure, DragRotatesTheSelectedObject) {
    auto* o = new cObject;
    // Cleared first, so that the later check proves the drag itself set it.
    o->update = false;
    e().objects[4] = o;
    // The count covers slot numbers, not live objects: it must be 5 for slot 4 to be in range,
    // though slots 0 to 3 are empty.
    e().objectCount = 5;
    e().focus = 4;
    send(WM_LBUTTONDOWN, 0, makeLParam(0, 0));
    send(WM_MOUSEMOVE, 1, makeLParam(90, 0));
    EXPECT_FLOAT_EQ(o->rotation[1], 90);
    EXPECT_TRUE(o->update);
    // The model matrix now turns +x to -z, as glRotatef(90, 0, 1, 0) does.
    EXPECT_NEAR(o->modelMatrix[0], 0, 1e-6);
    // OpenGL matrices are stored by column, so elements 0 to 2 are where +x ends up, and element 2
    // is its z part: -sin 90 = -1.
    EXPECT_NEAR(o->modelMatrix[2], -1, 1e-6);
    EXPECT_FLOAT_EQ(e().cameraRot[1], 0) << "the camera does not turn";
}

TEST_F(WindowProcedure, DragWithAnEmptySelectedSlotOnlyUpdatesMousePrev) {
    // Slot 3 lies inside the table but is empty; the other number is past its end. Neither may be
    // dereferenced, yet mousePrev must still advance.
    for (int focus : {3, objectCapacity + 5}) {
        e().focus = focus;
        send(WM_LBUTTONDOWN, 0, makeLParam(0, 0));
        send(WM_MOUSEMOVE, 1, makeLParam(12, 34));
        EXPECT_EQ(e().mousePrev.x, 12) << focus;
        EXPECT_EQ(e().mousePrev.y, 34) << focus;
        EXPECT_FLOAT_EQ(e().cameraRot[0], 0);
    }
}

TEST_F(WindowProcedure, SwitchKeys) {
    send(WM_KEYDOWN, 'D');
    EXPECT_EQ(e().drawMode, GL_LINES);
    send(WM_KEYDOWN, 'D');
    EXPECT_EQ(e().drawMode, GL_TRIANGLES);
    // The overlays 1 to 4, the profile (5), none.
    for (int expected : {1, 2, 3, 4, 5, 0}) {
        send(WM_KEYDOWN, 'I');
        EXPECT_EQ(e().debugView, expected);
    }
    send(WM_KEYDOWN, 'F');
    EXPECT_TRUE(e().hud);
    send(WM_KEYDOWN, 'S');
    EXPECT_TRUE(e().stereo);
    // Keys 2 and 4 raise the two stereo values by 0.01 and 0.05 from 0.3 and 0.4; keys 1 and 3
    // take the same steps back down.
    send(WM_KEYDOWN, '2');
    send(WM_KEYDOWN, '4');
    EXPECT_FLOAT_EQ(e().stereoEye, 0.31f);
    EXPECT_FLOAT_EQ(e().stereoLens, 0.45f);
    send(WM_KEYDOWN, '1');
    send(WM_KEYDOWN, '3');
    EXPECT_FLOAT_EQ(e().stereoEye, 0.3f);
    EXPECT_FLOAT_EQ(e().stereoLens, 0.4f);
    EXPECT_EQ(e().inputState, '3');
    // Requests are counted rather than flagged, so two presses leave two pending.
    send(WM_KEYDOWN, 'G');
    send(WM_KEYDOWN, 'G');
    EXPECT_EQ(e().screenshotsPending, 2) << "the grab key asks for a screenshot at the next frame end";
}

TEST_F(WindowProcedure, DrawModeKeyReachesEveryObject) {
    auto* o = new cObject;
    // Slot 0 stays empty, so the key's pass over the objects also has to get past a null slot.
    e().objects[1] = o;
    e().objectCount = 2;
    send(WM_KEYDOWN, 'D');
    EXPECT_EQ(o->drawMode, static_cast<GLenum>(GL_LINES));
}

TEST_F(WindowProcedure, SelectKeyLeavesOrbitAndSelection) {
    e().focus = -2;
    send(WM_KEYDOWN, 'C');
    EXPECT_EQ(e().focus, -1);
    e().focus = 7;
    send(WM_KEYDOWN, 'C');
    EXPECT_EQ(e().focus, -2);
}

}  // namespace
