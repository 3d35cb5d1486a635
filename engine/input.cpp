// Window procedure and input handling; see input.h.
#include "engine/input.h"

#include <GL/gl.h>

#include <cmath>

#include "core/engine.h"
#include "core/slots.h"
#include "engine/frame_profile.h"
#include "engine/scene_commands.h"
#include "engine/screenshot.h"
#include "models/object.h"
#include "models/picking.h"
#include "platform/platform.h"
#include "view/camera.h"
#include "view/hud.h"

namespace {

constexpr float degreesToRadians = static_cast<float>(M_PI) / 180.0f;

// Moves the camera along its view direction; direction +1 forward, -1 back.
void moveCamera(Engine& e, float direction) {
    float pitch = e.cameraRot[0] * degreesToRadians;
    float yaw = e.cameraRot[1] * degreesToRadians;
    float step = e.moveSpeed * direction;
    // The cosine of the pitch shortens the level part and its sine gives the climb, so the whole
    // move is always one step long. At yaw 0 and pitch 0 a forward step only raises z; at yaw 90
    // it only lowers x.
    e.cameraPos[0] -= std::sin(yaw) * step * std::cos(pitch);
    e.cameraPos[2] += std::cos(yaw) * step * std::cos(pitch);
    markSceneChanged(e);
    e.cameraPos[1] += std::sin(pitch) * step;
    markSceneChanged(e);
}

// Steps from orbit to the free camera, then to the picked object, then back to orbit. When the
// pick yields no object the free camera stays.
void cycleFocus(Engine& e) {
    if (e.focus <= focusOrbit) {
        e.focus = focusFreeCamera;
    } else if (e.focus == focusFreeCamera) {
        int picked = pickObject(e);
        if (slotsOf(e.objects, e.objectCount).at(picked)) e.focus = picked;
    } else {
        e.focus = focusOrbit;
    }
}

// Movement keys; returns true when the key moved the camera forward or back.
bool handleMovementKey(Engine& e, int32_t key) {
    const KeyBindings& k = e.keys;
    if (key == k.keyForward) {
        moveCamera(e, 1.0f);
        return true;
    }
    if (key == k.keyBack) {
        moveCamera(e, -1.0f);
        return true;
    }
    if (key == k.keyRight) {
        e.cameraRot[1] += e.turnSpeed;
        markSceneChanged(e);
    } else if (key == k.keyLeft) {
        e.cameraRot[1] -= e.turnSpeed;
        markSceneChanged(e);
    }
    // Turning leaves the camera's position alone, so the caller has no collision to resolve.
    return false;
}

void handleSwitchKey(Engine& e, int32_t key) {
    const KeyBindings& k = e.keys;
    if (key == k.keySelect)
        cycleFocus(e);
    else if (key == k.keyDrawMode)
        setDrawMode(e, e.drawMode == GL_LINES ? GL_TRIANGLES : GL_LINES);
    else if (key == k.keyDebugView) {
        // Counts up through the overlays and wraps: after view 5 comes 0.
        e.debugView = e.debugView + 1 > profileOverlayView ? 0 : e.debugView + 1;
        if (e.debugView == 1) warnWithoutFont(e, "the debug overlays' labels");
    } else if (key == k.keyHud) {
        e.hud = !e.hud;
        if (e.hud) warnWithoutFont(e, "the HUD");
    } else if (key == k.keyStereo)
        e.stereo = !e.stereo;
    else if (key == k.keyEyeDown)
        e.stereoEye -= 0.01f;
    else if (key == k.keyEyeUp)
        e.stereoEye += 0.01f;
    else if (key == k.keyLensDown)
        e.stereoLens -= 0.05f;
    else if (key == k.keyLensUp)
        e.stereoLens += 0.05f;
}

}  // namespace

void handleKey(Engine& e, int32_t key) {
    if (!e.running || !e.keyboard) return;
    // Taken before the move, because the collision step needs the position the camera came from.
    float before[3] = {e.cameraPos[0], e.cameraPos[1], e.cameraPos[2]};
    if (handleMovementKey(e, key) && e.collide == 1) resolveCameraCollision(e, before);
    if (key == e.keys.keyQuit)
        platformPostClose();
    else if (key == e.keys.keyGrab)
        requestScreenshot(e);
    // Runs for movement keys too, so a key bound to both a movement and a switch does both.
    handleSwitchKey(e, key);
}

void handleDrag(Engine& e) {
    int dx = e.mouse.x - e.mousePrev.x;
    int dy = e.mouse.y - e.mousePrev.y;
    if (dx == 0 && dy == 0) return;
    if (e.focus == focusOrbit) {
        if (dx != 0) spinCamera(e, -dx * e.turnSpeed, 0);
        if (dy != 0) spinCamera(e, 0, -dy * e.turnSpeed);
    } else if (e.focus == focusFreeCamera) {
        if (dy != 0) {
            e.cameraRot[0] += dy * e.turnSpeed;
            markSceneChanged(e);
        }
        if (dx != 0) {
            e.cameraRot[1] += dx * e.turnSpeed;
            markSceneChanged(e);
        }
    } else if (cObject* focused = slotsOf(e.objects, e.objectCount).at(e.focus)) {
        cObject& o = *focused;
        o.rotation[0] += dy * e.turnSpeed;
        o.rotation[1] += dx * e.turnSpeed;
        updateMatrix(o);
        o.update = true;
    }
    // Marks this movement as used, or the next drag message would apply it again.
    e.mousePrev = e.mouse;
}

int64_t windowProcedure(const PlatformMessage& m) {
    // Messages can arrive before the Engine exists or after it has stopped, so both are tested
    // before the reference is taken.
    if (!engine || !engine->running) return 0;
    Engine& e = *engine;
    switch (m.message) {
        case WM_KEYDOWN:
            handleKey(e, static_cast<int32_t>(m.wParam));
            // inputState tells drags from keys: negative while a button is held, 0 after its
            // release, else the last key. A key pressed during a drag therefore ends it until a
            // button goes down again.
            e.inputState = static_cast<int32_t>(m.wParam);
            return 0;
        case WM_CLOSE:
            e.running = false;
            platformPostQuit(0);
            return 1;
        case WM_SIZE:
            glFlush();
            resizeView(e, -1, -1, 0);
            return 0;
        case WM_MOUSEMOVE:
            // The position is followed only during a drag; the button press sets a new starting
            // point.
            if (e.inputState < 0) {
                e.mouse.x = lowWord(static_cast<uint64_t>(m.lParam));
                e.mouse.y = highWord(static_cast<uint64_t>(m.lParam));
                if (e.keyboard) handleDrag(e);
            }
            return 0;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            e.mouse.x = lowWord(static_cast<uint64_t>(m.lParam));
            e.mouse.y = highWord(static_cast<uint64_t>(m.lParam));
            e.inputState = m.message == WM_LBUTTONDOWN ? -1 : -2;
            // The drag starts with no movement, so the view does not jump from where the last one
            // ended.
            e.mousePrev = e.mouse;
            return 0;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
            // The release of either button ends the drag, even while the other is still down.
            e.inputState = 0;
            return 0;
        case WM_MOUSEWHEEL: {
            auto delta = static_cast<uint16_t>((m.wParam >> 16) & 0xFFFF);
            // Going through handleKey gives the wheel the same collision test and keyboard switch
            // as the movement keys. inputState is not touched, so a drag goes on.
            handleKey(e, delta <= 120 ? e.keys.keyForward : e.keys.keyBack);
            return 0;
        }
        default:
            return 0;
    }
}
