// cLight: one fixed-function OpenGL light, free-standing or following an
// object. The light in slot 0 also drives per-pixel lighting and the light
// vector of object programs.
#pragma once
#include <GL/gl.h>

#include <cstdint>

struct KeywordList;
struct Engine;
struct Command;

struct cLight {
    float position[3] = {0, 0, 0};  // engine space
    bool active = false;
    int32_t objectIndex = -1;  // object followed, -1 none
    float diffuse[4] = {1, 1, 1, 1};
    Engine* engine = nullptr;
    float ambient[4] = {1, 1, 1, 1};
    float specular[4] = {1, 1, 1, 1};
    GLenum glLight = GL_LIGHT0;
    float glPosition[4] = {1, 1, 1, 1};
    // Spot direction in world space, as the script gave it; sent again every
    // frame under the camera, like the position.
    float direction[3] = {0, 0, -1};
};

// Creates a light in the lowest empty slot, following object `objectIndex`
// (-1: free-standing). It drives GL_LIGHT0 + slot, starts white, at
// (1, 1, 1), without spot or attenuation, and stays dark until "active".
// Returns the slot, or -1 when all eight are used.
int createLight(Engine& e, int32_t objectIndex);
// Switches the light off, frees it and empties its slot; the count becomes
// one more than the highest slot in use. Empty or out-of-range slots are
// ignored.
void deleteLight(Engine& e, int32_t slot);

// Runs a light command on the light, which the dispatcher has found in its
// slot. Returns 0 when handled (out := 0), 1 when the name holds no light
// keyword.
int runLightCommand(Engine& e, cLight& light, const Command& c, int32_t& out);
// The keywords runLightCommand matches, in test order (for checking scripts).
KeywordList lightCommandKeywords();

// Moves the light: a free-standing light takes (x, y, -z), a bound one
// (x, y, z), and GL_POSITION is sent under the current modelview. When the
// position differs from the stored one (NaN always does) the scene is
// marked changed.
void setLightPosition(cLight& light, float x, float y, float z);

// Places every light for the frame under the camera's modelview: a light
// whose object exists, is active and visible moves to the object's position;
// every other light has its stored position sent again. Each light's spot
// direction is sent again too. The scene is marked changed once when any
// light moved.
void placeLights(Engine& e);
