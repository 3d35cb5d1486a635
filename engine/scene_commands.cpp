// Scene commands; see scene_commands.h.
#include "engine/scene_commands.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "core/keywords.h"
#include "dispatch/registry.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/fade.h"
#include "engine/fog.h"
#include "core/gl_entry.h"
#include "engine/screenshot.h"
#include "models/object.h"
#include "resources/cube_maps.h"
#include "resources/texture_bank.h"
#include "script/command.h"
#include "core/numbers.h"

namespace {

enum SceneKeyword {
    K_START, K_STOP, K_DRAW, K_FOGRANGE, K_FOGCOLOR, K_FOV, K_CLIP, K_CAMERA, K_COLOR, K_FADE,
    K_SIZE, K_SAVE, K_CLEANUP, K_SWAPTEX, K_GEOMETRY, K_WANTFPS, K_SETSPIN, K_SPINCAM,
    K_POSITION, K_ROTATION, K_TFILTER, K_TRANSP, K_KEYBD, K_SPEED, K_FOCUS, K_COLLIDE,
    K_CUBEMAP, K_SHADER, K_VPROG, K_FPROG, K_GLSL, K_SHADPARM, K_VPPARM, K_FPPARM,
    sceneKeywordCount
};

// In test order: the first keyword found in the name decides.
const char* const sceneKeywords[] = {
    "start", "stop", "draw", "fogrange", "fogcolor", "fov", "clip", "camera", "color", "fade",
    "size", "save", "cleanup", "swaptex", "geometry", "wantfps", "setspin", "spincam",
    "position", "rotation", "tfilter", "transp", "keybd", "speed", "focus", "collide",
    "cubemap", "shader", "vprog", "fprog", "glsl", "shadparm", "vpparm", "fpparm",
};
static_assert(sizeof sceneKeywords / sizeof sceneKeywords[0] == sceneKeywordCount,
              "one keyword per scene command");

void setBackground(Engine& e, float r, float g, float b) {
    e.clearColor[0] = r;
    e.clearColor[1] = g;
    e.clearColor[2] = b;
    e.clearColor[3] = 0;
    glDrawBuffer(GL_BACK);
    glClearColor(r, g, b, 0);
    if (e.fogOn) applyFog(e);
}

// "shader", "vprog", "fprog", "glsl": attach a program to an object, or make
// a GLSL program current.
void assignProgram(Engine& e, const char* name, float p1, float p2) {
    int32_t id = truncToInt(p2);
    if (std::strstr(name, "glsl")) {
        if (e.programsAvailable && glEntry.glUseProgram) glEntry.glUseProgram(static_cast<GLuint>(id));
        return;
    }
    int32_t index = truncToInt(p1);
    if (index < 0 || index >= objectCapacity || id == -1 || !e.objects[index]) return;
    if (!e.programsAvailable || id < 0) return;
    cObject& o = *e.objects[index];
    if (std::strstr(name, "fprog"))
        o.fragmentProgram = id;
    else
        o.vertexProgram = id;
}

// "shadparm", "vpparm", "fpparm": local parameter 0 of an ARB program.
void setProgramParameter(Engine& e, const char* name, const float p[5]) {
    int32_t id = truncToInt(p[0]);
    if (!e.programsAvailable || id == -1 || !glEntry.glBindProgramARB) return;
    GLenum target = std::strstr(name, "fpparm") ? GL_FRAGMENT_PROGRAM_ARB : GL_VERTEX_PROGRAM_ARB;
    glEntry.glBindProgramARB(target, static_cast<GLuint>(id));
    glEntry.glProgramLocalParameter4fARB(target, 0, p[1], p[2], p[3], p[4]);
}

}  // namespace

void setDrawMode(Engine& e, int32_t mode) {
    e.drawMode = mode;
    for (int i = 0; i < e.objectCount && i < objectCapacity; ++i)
        if (e.objects[i]) e.objects[i]->drawMode = static_cast<GLenum>(mode);
}

int runSceneCommand(Engine& e, const Command& c, int32_t& out) {
    out = 0;
    const float p[5] = {c.index, c.args[0], c.args[1], c.args[2], c.args[3]};
    switch (matchKeyword(c.name, sceneKeywords)) {
    case K_START: e.running = true; break;
    case K_STOP: e.running = false; break;
    case K_DRAW: setDrawMode(e, truncToInt(p[0]) != 0 ? GL_TRIANGLES : GL_LINES); break;
    case K_FOGRANGE:
        e.fogStart = p[0];
        e.fogEnd = p[1];
        applyFog(e);
        break;
    case K_FOGCOLOR:
    case K_COLOR: setBackground(e, p[0], p[1], p[2]); break;
    case K_FOV: applyProjection(e, e.nearClip, e.farClip, p[0]); break;
    case K_CLIP: applyProjection(e, p[0], p[1], e.fov); break;
    case K_CAMERA: applyProjection(e, p[0], p[1], p[2]); break;
    case K_FADE: fadeCommand(e, p[0], p[1], p[2], p[3], p[4]); break;
    case K_SIZE: resizeView(e, truncToInt(p[0]), truncToInt(p[1]), 0); break;
    case K_SAVE: requestScreenshot(e); break;
    case K_CLEANUP: removeAllElements(e); break;
    case K_SWAPTEX: swapTextures(e, truncToInt(p[0]), truncToInt(p[1])); break;
    case K_GEOMETRY: e.debugView = truncToInt(p[0]); break;
    case K_WANTFPS:
        e.wantFps = truncToInt(p[0]);
        e.frameDelay = e.frameCount = e.fps = 0;
        break;
    case K_SETSPIN: setSpin(e, p[0], p[1]); break;
    case K_SPINCAM: spinCamera(e, p[0], p[1]); break;
    case K_POSITION: setCameraPosition(e, p[0], p[1], p[2]); break;
    case K_ROTATION: setCameraRotation(e, p[0], p[1], p[2]); break;
    case K_TFILTER: setTextureFilter(e, truncToInt(p[0])); break;
    case K_TRANSP: e.alphaRef = p[0]; break;
    case K_KEYBD: e.keyboard = truncToInt(p[0]) != 0 ? 1 : 0; break;
    case K_SPEED:
        e.moveSpeed = p[0];
        e.turnSpeed = p[1];
        break;
    case K_FOCUS: e.focus = truncToInt(p[0]); break;
    case K_COLLIDE: e.collide = truncToInt(p[0]) != 0 ? 1 : 0; break;
    case K_CUBEMAP: loadCubeMap(e, "CUBEMAP", true); break;
    case K_SHADER:
    case K_VPROG:
    case K_FPROG:
    case K_GLSL: assignProgram(e, c.name, p[0], p[1]); break;
    case K_SHADPARM:
    case K_VPPARM:
    case K_FPPARM: setProgramParameter(e, c.name, p); break;
    default: return 1;
    }
    return 0;
}
