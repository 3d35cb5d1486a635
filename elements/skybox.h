// cSkybox: the single sky box. Six textured squares of a cube around the
// viewer, turned with the camera but never moved by it, drawn behind
// everything first in the scene pass.
#pragma once
#include <GL/gl.h>

#include <cstdint>

struct KeywordList;
struct Engine;
struct Command;

struct cSkybox {
    bool active = false;
    float rotation[3] = {0, 0, 0};  // degrees about x, y, z, after the camera's turn
    Engine* engine = nullptr;
    // The "_top" face's texture slot; the other faces are in the five slots
    // after it. 0 until face textures are loaded: then every face is drawn
    // untextured.
    int16_t textureSlot = 0;
    int32_t halfSize = 0;  // half the cube's edge, whole units
    float colour[4] = {1, 1, 1, 1};
    // Base name of the faces in textureSlot..+5: the sky box owns them, and
    // frees them when it changes sky or is deleted.
    char faces[64] = {};
    // "size" was given. Until then the cube follows the far clip, so that it
    // always fits inside the view volume.
    bool sized = false;
};

// Creates the sky box, inactive, with the half size trunc(farClip) / 2.
// Returns 1, or 0 (nothing changed) when one exists or memory runs out.
int createSkybox(Engine& e);
// Clears `active`, frees the sky box, its face textures, and empties the
// engine's slot; nothing without one.
void deleteSkybox(Engine& e);

// Runs a sky box command; its first value arrives in the command's index.
// Returns 0 when handled (out := 0), 1 when the name holds no keyword and no
// sky textures of that base name can be loaded. Naming the sky shown takes
// no slots; naming another frees the faces of the one it replaces.
int runSkyboxCommand(Engine& e, cSkybox& sky, const Command& c, int32_t& out);
// The keywords runSkyboxCommand matches, in test order (for checking scripts).
KeywordList skyboxCommandKeywords();

// Draws the sky box when it exists and is active: faces untested and
// unwritten in depth, unlit, unfogged, in `colour`, turned by the camera's
// rotation and then its own. A sky without "size" takes trunc(farClip) / 2
// as its half size first. Leaves the GL state and matrices as found.
void drawSkybox(Engine& e);
