// Scene commands; see scene_commands.h.
#include "engine/scene_commands.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "core/engine.h"
#include "core/gl_entry.h"
#include "core/keywords.h"
#include "core/numbers.h"
#include "core/slots.h"
#include "dispatch/registry.h"
#include "engine/fade.h"
#include "engine/screenshot.h"
#include "models/object.h"
#include "resources/cube_maps.h"
#include "resources/programs.h"
#include "resources/texture_bank.h"
#include "script/command.h"
#include "view/camera.h"
#include "view/fog.h"
#include "view/hud.h"

namespace {

// In test order: the first keyword found in the name decides. Each entry
// gives the fewest and most values its handler reads.
// clang-format off
#define SCENE_KEYWORDS(X)                                                                       \
    X(K_START, "start", 0, 0) X(K_STOP, "stop", 0, 0) X(K_DRAW, "draw", 1, 1)                   \
    X(K_FOGRANGE, "fogrange", 2, 2) X(K_FOGCOLOR, "fogcolor", 3, 3) X(K_FOV, "fov", 1, 1)       \
    X(K_CLIP, "clip", 2, 2) X(K_CAMERA, "camera", 3, 3) X(K_COLOR, "color", 3, 3)               \
    X(K_FADE, "fade", 5, 5) X(K_SIZE, "size", 2, 2) X(K_SAVE, "save", 0, 0)                     \
    X(K_CLEANUP, "cleanup", 0, 0) X(K_SWAPTEX, "swaptex", 2, 2) X(K_GEOMETRY, "geometry", 1, 1) \
    X(K_WANTFPS, "wantfps", 1, 1) X(K_SETSPIN, "setspin", 2, 2) X(K_SPINCAM, "spincam", 2, 2)   \
    X(K_POSITION, "position", 3, 3) X(K_ROTATION, "rotation", 3, 3)                             \
    X(K_TFILTER, "tfilter", 1, 1) X(K_TRANSP, "transp", 1, 1) X(K_KEYBD, "keybd", 1, 1)         \
    X(K_SPEED, "speed", 2, 2) X(K_FOCUS, "focus", 1, 1) X(K_COLLIDE, "collide", 1, 1)           \
    X(K_CUBEMAP, "cubemap", 0, 0) X(K_SHADER, "shader", 2, 2) X(K_VPROG, "vprog", 2, 2)         \
    X(K_FPROG, "fprog", 2, 2) X(K_GLSL, "glsl", 2, 2) X(K_SHADPARM, "shadparm", 5, 5)           \
    X(K_VPPARM, "vpparm", 5, 5) X(K_FPPARM, "fpparm", 5, 5)
// clang-format on
COMMAND_TABLE(SceneKeyword, sceneKeywords, SCENE_KEYWORDS);

// Shared by "color" and "fogcolor", so the background and the stored clear colour always change
// together. The colour goes into e.clearColor first, because applyFog receives only the engine and
// has to find everything it needs there. Alpha is fixed at 0.
void setBackground(Engine& e, float r, float g, float b) {
    e.clearColor[0] = r;
    e.clearColor[1] = g;
    e.clearColor[2] = b;
    e.clearColor[3] = 0;
    glDrawBuffer(GL_BACK);
    glClearColor(r, g, b, 0);
    // With fog off nothing is re-applied here, whereas "fogrange" calls applyFog whether or not
    // e.fogOn is set.
    if (e.fogOn) applyFog(e);
}

// "shader", "vprog", "fprog", "glsl": attach a loaded program to an object,
// or make a loaded GLSL program (or none, 0) current.
void assignProgram(Engine& e, const char* name, float p1, float p2) {
    // Command values arrive as floats, so the program id is cut to a whole number before it is
    // compared or looked up.
    int32_t id = truncToInt(p2);
    // The test runs on the whole command name, not on the keyword that matched: a name holding
    // both "shader" and "glsl" arrives through K_SHADER and still takes this branch. p1 is not
    // read here, since a GLSL program is made current for the context and not tied to an object.
    if (std::strstr(name, "glsl")) {
        // Id 0 skips the lookup because glUseProgram(0) is how OpenGL leaves GLSL; another id must
        // belong to a loaded GLSL program. The entry point is tested too, as it can be null when
        // the driver lacks it. If a condition fails, the current program stays as it was.
        if (e.programsAvailable && glEntry.glUseProgram && (id == 0 || findProgram(e, id, PROGRAM_GLSL)))
            glEntry.glUseProgram(static_cast<GLuint>(id));
        return;
    }
    // Here p1 is the object slot and p2 the program id. A slot without an object or a negative id
    // makes the command do nothing, yet runSceneCommand still reports it as handled, so the script
    // goes on.
    cObject* o = slotsOf(e.objects, e.objectCount).at(truncToInt(p1));
    if (!o || !e.programsAvailable || id < 0) return;
    // Only "fprog" selects the fragment program; "shader" and "vprog" both fall to the vertex
    // side. For example "shader" with 3 and 7 attaches program 7 as the vertex program of object
    // 3.
    if (std::strstr(name, "fprog"))
        attachProgram(e, o->fragmentProgram, PROGRAM_ARB_FRAGMENT, id);
    else
        attachProgram(e, o->vertexProgram, PROGRAM_ARB_VERTEX, id);
}

}  // namespace

void setDrawMode(Engine& e, int32_t mode) {
    e.drawMode = mode;
    // Objects hold a draw mode of their own, so setting e.drawMode alone would leave the existing
    // ones unchanged.
    slotsOf(e.objects, e.objectCount).each([mode](cObject& o) { o.drawMode = static_cast<GLenum>(mode); });
}

// The values are read through p, in which position 0 is the command's index and position 1 its
// first entry in args. The table's value counts are not checked here; the script checker compares
// them with the script.
int runSceneCommand(Engine& e, const Command& c, int32_t& out) {
    out = 0;
    const CommandArgs p = sceneArgs(c);
    // Table order decides, not the position in the name: "fade_stop" runs as "stop", because
    // K_STOP is listed before K_FADE. Moving or inserting a keyword can therefore change what
    // existing scripts do.
    switch (matchKeyword(c.name, sceneKeywords)) {
        case K_START:
            e.running = true;
            break;
        case K_STOP:
            e.running = false;
            break;
        case K_DRAW:
            setDrawMode(e, p.on(0) ? GL_TRIANGLES : GL_LINES);
            break;
        case K_FOGRANGE:
            e.fogStart = p.f(0);
            e.fogEnd = p.f(1);
            applyFog(e);
            break;
        case K_FOGCOLOR:
        case K_COLOR:
            setBackground(e, p.f(0), p.f(1), p.f(2));
            break;
        // "fov", "clip" and "camera" all end in applyProjection, which takes near, far and field
        // of view in that order. The first two fill the gaps from the engine's current values;
        // "camera" with 1, 500 and 60 replaces all three.
        case K_FOV:
            applyProjection(e, e.nearClip, e.farClip, p.f(0));
            break;
        case K_CLIP:
            applyProjection(e, p.f(0), p.f(1), e.fov);
            break;
        case K_CAMERA:
            applyProjection(e, p.f(0), p.f(1), p.f(2));
            break;
        case K_FADE:
            fadeCommand(e, p.f(0), p.f(1), p.f(2), p.f(3), p.f(4));
            break;
        case K_SIZE:
            resizeView(e, p.i(0), p.i(1), 0);
            break;
        case K_SAVE:
            // This only raises a counter. drainCommands stops taking commands while it is above 0,
            // so those after "save" cannot alter the picture before it is taken.
            requestScreenshot(e);
            break;
        case K_CLEANUP:
            removeAllElements(e);
            break;
        case K_SWAPTEX:
            swapTextures(e, p.i(0), p.i(1));
            break;
        case K_GEOMETRY:
            e.debugView = p.i(0);
            // The view number is stored whatever it is; only 1 to 4 lead to the warning about a
            // missing font.
            if (e.debugView >= 1 && e.debugView <= 4) warnWithoutFont(e, "scene geometry");
            break;
        case K_WANTFPS:
            e.wantFps = p.i(0);
            // The frame counters start again from 0, so frames counted under the old target do not
            // mix with the new one.
            e.frameDelay = e.frameCount = e.fps = 0;
            break;
        case K_SETSPIN:
            setSpin(e, p.f(0), p.f(1));
            break;
        case K_SPINCAM:
            spinCamera(e, p.f(0), p.f(1));
            break;
        case K_POSITION:
            setCameraPosition(e, p.f(0), p.f(1), p.f(2));
            break;
        case K_ROTATION:
            setCameraRotation(e, p.f(0), p.f(1), p.f(2));
            break;
        case K_TFILTER:
            setTextureFilter(e, p.i(0));
            break;
        case K_TRANSP:
            e.alphaRef = p.f(0);
            break;
        case K_KEYBD:
            // Switches are stored as exactly 0 or 1, unlike e.focus below, which keeps the number
            // given.
            e.keyboard = p.on(0) ? 1 : 0;
            break;
        case K_SPEED:
            e.moveSpeed = p.f(0);
            e.turnSpeed = p.f(1);
            break;
        case K_FOCUS:
            e.focus = p.i(0);
            break;
        case K_COLLIDE:
            e.collide = p.on(0) ? 1 : 0;
            break;
        case K_CUBEMAP:
            loadCubeMap(e, "CUBEMAP", true);
            break;
        case K_SHADER:
        case K_VPROG:
        case K_FPROG:
        case K_GLSL:
            // Four keywords share this handler, so the name goes along and assignProgram tells
            // them apart.
            assignProgram(e, c.name, p.f(0), p.f(1));
            break;
        case K_SHADPARM:
        case K_VPPARM:
        case K_FPPARM:
            // The second argument is true for "shadparm" and "vpparm" and false once the name
            // holds "fpparm". The first value is passed as a whole number, the other four as
            // floats.
            setProgramParameter(e, !std::strstr(c.name, "fpparm"), p.i(0), p.f(1), p.f(2), p.f(3), p.f(4));
            break;
        default:
            // No engine state has changed at this point, and out is already 0.
            return 1;
    }
    return 0;
}

// Hands out the matching table together with its value counts, so the script checker judges names
// and counts by the same entries that runSceneCommand uses.
KeywordList sceneCommandKeywords() { return keywordList(sceneKeywords, sceneKeywordsValues); }
