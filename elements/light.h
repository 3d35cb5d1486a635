// cLight: one fixed-function OpenGL light, free-standing or following an
// object. The light in slot 0 also drives per-pixel lighting and the light
// vector of object programs.
#pragma once
#include <GL/gl.h>

#include <cstdint>

struct Engine;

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
};
