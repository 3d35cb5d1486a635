// Frame time of two scenes at 1200 x 800, the empty scene and the 100
// objects of bench/objects, without an effect and with each of bloom
// (normal and full-screen mode), glow and blur: each ratio to the same frame
// without the effect. The floor is a bare SDL2 + OpenGL program drawing the
// same frame plus exactly the effect's extra work with framebuffer objects
// (the small pictures drawn straight into 512 x 512 textures, the bright
// pass, the blur's quads passed between two textures, the window copy of
// the full-screen modes, the quad over the frame; for normal bloom and glow
// on the object scene also the second render of the objects at texture
// size); the effect's extra time is compared with the floor's. Last, on
// the object scene only, shadows of 8 cubes between the light and the wall
// and one CSG element (a cube minus a cube) against the same frame without
// them (no floor: the ratio to the frame without them is the figure).
//
//   effects_bench [seconds per run] [empty]   ("empty": the empty scene only)
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#include "bench/support/engine_frames.h"
#include "bench/support/floor_window.h"
#include "bench/support/object_scene.h"
#include "core/engine.h"
#include "effects/csg.h"
#include "effects/shadow.h"
#include "elements/light.h"
#include "engine/command_entry.h"
#include "engine/startup.h"
#include "platform/platform.h"
#include "resources/texture_bank.h"
#include "script/command.h"

namespace {

using namespace object_scene;

enum Effect { NONE, BLOOM, BLOOM_FULLSCREEN, GLOW, BLUR, SHADOWS_CSG, effectCount };
const char* const effectNames[effectCount] = {"none", "bloom", "bloom full-screen",
                                              "glow", "blur",  "8 shadows + CSG"};

// The stencil case's objects after the wall: 8 casters, then the CSG's two
// operands.
constexpr int casterTotal = 8, firstCaster = objectTotal, csgFirst = objectTotal + casterTotal;

// A closed cube of side `size` (corners shared, so its edges have
// neighbours).
Mesh makeCube(float size) {
    Mesh m;
    const float h = size / 2;
    for (int c = 0; c < 8; ++c) {
        m.vertices.insert(m.vertices.end(), {c & 1 ? h : -h, c & 2 ? h : -h, c & 4 ? h : -h});
        m.texCoords.insert(m.texCoords.end(), {c & 1 ? 1.0f : 0.0f, c & 2 ? 1.0f : 0.0f});
        m.normals.insert(m.normals.end(), {0, 0, 1});
    }
    // Two triangles a face, counter-clockwise seen from outside.
    const uint16_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                  {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) m.indices.insert(m.indices.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
    return m;
}

// Adds the casters and operands, inactive, and the light; the wall is at
// z = -14, the casters half-way between it and the light at the camera.
void addStencilObjects(Engine& e, int texture) {
    const Mesh cube = makeCube(0.8f), cutter = makeCube(0.6f);
    for (int k = 0; k < casterTotal; ++k) {
        addObject(e, firstCaster + k, cube, texture);
        cObject& o = *e.objects[firstCaster + k];
        o.position[0] = (k % 4 - 1.5f) * 2.5f;
        o.position[1] = (k / 4 - 0.5f) * 2.5f;
        o.position[2] = -8.0f;
    }
    addObject(e, csgFirst, cube, texture);
    addObject(e, csgFirst + 1, cutter, texture);
    const float a[3] = {0, 0, -6}, b[3] = {0.3f, 0.3f, -5.8f};
    std::copy(a, a + 3, e.objects[csgFirst]->position);
    std::copy(b, b + 3, e.objects[csgFirst + 1]->position);
    for (int k = firstCaster; k < csgFirst + 2; ++k) {
        updateMatrix(*e.objects[k]);
        e.objects[k]->active = false;
    }
    createLight(e, -1);
    setLightPosition(*e.lights[0], 0, 0, 2);
    e.lights[0]->active = true;
}

void command(Engine& e, uint8_t category, const char* name, float index, std::initializer_list<float> args) {
    Command c;
    setCommand(c, category, name, index, args);
    int32_t out = 0;
    runCommand(e, c, out);
}

// Switches the engine to exactly `effect`.
void useEffect(Engine& e, Effect effect) {
    command(e, CATEGORY_DELETE, "cBloom", 0, {});
    command(e, CATEGORY_DELETE, "cGlow", 0, {});
    command(e, CATEGORY_DELETE, "cBlur", 0, {});
    for (int k = 0; k < casterTotal; ++k) command(e, CATEGORY_DELETE, "cShadow", static_cast<float>(k), {});
    command(e, CATEGORY_DELETE, "cCSG", 0, {});
    for (int k = firstCaster; k < csgFirst + 2; ++k)
        if (e.objects[k]) e.objects[k]->active = effect == SHADOWS_CSG;
    switch (effect) {
        case BLOOM:
        case BLOOM_FULLSCREEN:
            command(e, CATEGORY_NEW, "cBloom", 0, {});
            command(e, CATEGORY_BLOOM, "fullscreen", 0, {effect == BLOOM_FULLSCREEN ? 1.0f : 0.0f});
            command(e, CATEGORY_BLOOM, "active", 0, {1});
            break;
        case GLOW:
            command(e, CATEGORY_NEW, "cGlow", 0, {});
            command(e, CATEGORY_GLOW, "active", 0, {1});
            break;
        case BLUR:
            command(e, CATEGORY_NEW, "cBlur", 0, {});
            command(e, CATEGORY_BLUR, "active", 0, {1});
            break;
        case SHADOWS_CSG:
            if (!e.objects[firstCaster]) break;
            for (int k = 0; k < casterTotal; ++k) {
                const int slot = createShadow(e, firstCaster + k, -1);
                command(e, CATEGORY_SHADOW, "active", static_cast<float>(slot), {1});
            }
            command(e, CATEGORY_CSG, "active", static_cast<float>(createCsg(e, csgFirst, csgFirst + 1)), {});
            break;
        default:
            break;
    }
}

// Frames per second of the engine for each effect, on one scene.
void runEngine(double seconds, const char* folder, const Mesh* mesh, double fps[effectCount]) {
    if (!createEngine(folder)) return;
    Engine& e = *engine;
    platformSetSwapInterval(0);
    if (mesh) {
        std::vector<unsigned char> pixels = texturePixels();
        int texture = createBufferTexture(e, pixels.data(), 256, 256, GL_REPEAT);
        for (int k = 0; k < objectTotal; ++k) addObject(e, k, *mesh, texture);
        addStencilObjects(e, texture);
    }
    if (!e.stencilEffects) std::fprintf(stderr, "no stencil buffer: shadows and CSG draw nothing\n");
    for (int k = 0; k < effectCount; ++k) {
        if (k == SHADOWS_CSG && !mesh) continue;
        useEffect(e, static_cast<Effect>(k));
        fps[k] = measureEngineFps(seconds);
    }
    destroyEngine();
}

// The floor's textures: the 512 x 512 blur texture, a second one the blur
// passes its picture through, the window copy; and the framebuffer object
// with its 512 x 512 depth and stencil buffer the small pictures are drawn
// in.
struct FloorTargets {
    GLuint small = 0, screen = 0, across = 0;
    GLuint framebuffer = 0, depthStencil = 0;
};

// The framebuffer-object entry points of the floor, fetched through SDL.
struct FloorFramebufferCalls {
    PFNGLGENFRAMEBUFFERSPROC gen = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC remove = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bind = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC texture = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC renderbuffer = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffer = nullptr;
    PFNGLDELETERENDERBUFFERSPROC removeRenderbuffer = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC storage = nullptr;
} fbo;

void fetchFloorFramebufferCalls() {
    auto get = [](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(SDL_GL_GetProcAddress(name));
    };
    get(fbo.gen, "glGenFramebuffers");
    get(fbo.remove, "glDeleteFramebuffers");
    get(fbo.bind, "glBindFramebuffer");
    get(fbo.texture, "glFramebufferTexture2D");
    get(fbo.renderbuffer, "glFramebufferRenderbuffer");
    get(fbo.genRenderbuffer, "glGenRenderbuffers");
    get(fbo.removeRenderbuffer, "glDeleteRenderbuffers");
    get(fbo.bindRenderbuffer, "glBindRenderbuffer");
    get(fbo.storage, "glRenderbufferStorage");
}

// Draws from now on into `texture` (512 x 512), cleared.
void drawInto(const FloorTargets& t, GLuint texture) {
    fbo.bind(GL_FRAMEBUFFER, t.framebuffer);
    fbo.texture(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void drawToWindow() { fbo.bind(GL_FRAMEBUFFER, 0); }

GLuint floorTexture(int width, int height) {
    std::vector<unsigned char> zero(static_cast<size_t>(width) * height * 3);
    GLuint t;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, zero.data());
    return t;
}

void quad(float x0, float y0, float x1, float y1, float s, float t) {
    glBegin(GL_QUADS);
    glTexCoord2f(0, t);
    glVertex2f(x0, y1);
    glTexCoord2f(s, t);
    glVertex2f(x1, y1);
    glTexCoord2f(s, 0);
    glVertex2f(x1, y0);
    glTexCoord2f(0, 0);
    glVertex2f(x0, y0);
    glEnd();
}

// The screen quads wind clockwise: culling, on for the objects with
// counter-clockwise front faces, is off while they draw.
void screenMatrices(bool push) {
    push ? glDisable(GL_CULL_FACE) : glEnable(GL_CULL_FACE);
    glMatrixMode(GL_PROJECTION);
    push ? glPushMatrix() : glPopMatrix();
    if (push) glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    push ? glPushMatrix() : glPopMatrix();
    if (push) glLoadIdentity();
}

void copyInto(GLuint texture, int width, int height) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
}

// The bright pass: 2 * (texel - 0.5) of the part (0, 0)..(s, t).
void brightQuad(GLuint texture, float s, float t) {
    static const float threshold[4] = {0.5f, 0.5f, 0.5f, 1};
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_SUBTRACT_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_CONSTANT_ARB);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, threshold);
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE_ARB, 2.0f);
    quad(-1, -1, 1, 1, s, t);
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE_ARB, 1.0f);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// The blur of the 512 picture in t.small, in place: four additive copies
// of it horizontally into t.across, four of those vertically back.
void blurSmall(const FloorTargets& t) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4f(1, 1, 1, 0.3f);
    const float step = 2.0f / 512;
    for (int direction = 0; direction < 2; ++direction) {
        drawInto(t, direction == 0 ? t.across : t.small);
        glBindTexture(GL_TEXTURE_2D, direction == 0 ? t.small : t.across);
        for (int i = -1; i <= 2; ++i) {
            float dx = direction == 0 ? i * step : 0, dy = direction == 1 ? i * step : 0;
            quad(-1 + dx, -1 + dy, 1 + dx, 1 + dy, 1, 1);
        }
    }
    drawToWindow();
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
}

void addOverFrame(GLuint texture) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glBindTexture(GL_TEXTURE_2D, texture);
    quad(-1, -1, 1, 1, 1, 1);
    glDisable(GL_BLEND);
}

// One floor frame: the scene (cleared, the objects when there are any) and
// the effect's extra work around it.
void floorFrame(SDL_Window* w, Effect effect, const Mesh* mesh, GLuint objectTexture, const FloorTargets& t) {
    const float sw = 1200.0f / 2048, sh = 800.0f / 1024;
    if (effect == BLOOM || effect == GLOW) {
        // Bloom: the scene into t.across, its bright pass into t.small;
        // glow: the scene straight into t.small.
        glViewport(0, 0, 512, 512);
        drawInto(t, effect == BLOOM ? t.across : t.small);
        glBindTexture(GL_TEXTURE_2D, objectTexture);
        if (mesh) drawFloorObjects(*mesh);
        glDisable(GL_DEPTH_TEST);
        screenMatrices(true);
        if (effect == BLOOM) {
            drawInto(t, t.small);
            brightQuad(t.across, 1, 1);
        }
        blurSmall(t);
        screenMatrices(false);
        glEnable(GL_DEPTH_TEST);
        glViewport(0, 0, 1200, 800);
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (effect == BLUR) {
        glDisable(GL_DEPTH_TEST);
        screenMatrices(true);
        glBindTexture(GL_TEXTURE_2D, t.screen);
        glColor4f(0.5f, 0.5f, 0.5f, 1);
        quad(-1, -1, 1, 1, sw, sh);
        glColor4f(1, 1, 1, 1);
        screenMatrices(false);
        glEnable(GL_DEPTH_TEST);
    }
    glBindTexture(GL_TEXTURE_2D, objectTexture);
    if (mesh) drawFloorObjects(*mesh);
    glDisable(GL_DEPTH_TEST);
    screenMatrices(true);
    if (effect == BLOOM_FULLSCREEN || effect == BLUR) copyInto(t.screen, 1200, 800);
    if (effect == BLOOM || effect == GLOW || effect == BLOOM_FULLSCREEN) addOverFrame(t.small);
    screenMatrices(false);
    glEnable(GL_DEPTH_TEST);
    SDL_GL_SwapWindow(w);
    if (effect == BLOOM_FULLSCREEN) {
        glViewport(0, 0, 512, 512);
        glDisable(GL_DEPTH_TEST);
        screenMatrices(true);
        drawInto(t, t.small);
        brightQuad(t.screen, sw, sh);
        blurSmall(t);
        screenMatrices(false);
        glEnable(GL_DEPTH_TEST);
        glViewport(0, 0, 1200, 800);
    }
}

// Frames per second of the floor for each effect, on one scene.
void runFloor(double seconds, const Mesh* mesh, double fps[effectCount]) {
    SDL_GLContext c = nullptr;
    SDL_Window* w = openFloorWindow(&c);
    if (!w) return;
    std::vector<unsigned char> pixels = texturePixels();
    GLuint objectTexture = setUpFloorState(pixels.data(), 256);
    if (mesh) {
        glVertexPointer(3, GL_FLOAT, 0, mesh->vertices.data());
        glTexCoordPointer(2, GL_FLOAT, 0, mesh->texCoords.data());
        glNormalPointer(GL_FLOAT, 0, mesh->normals.data());
    }
    fetchFloorFramebufferCalls();
    if (!fbo.gen || !fbo.bind || !fbo.texture || !fbo.renderbuffer || !fbo.genRenderbuffer || !fbo.storage) {
        std::fprintf(stderr, "the floor needs framebuffer objects\n");
        return;
    }
    FloorTargets t{floorTexture(512, 512), floorTexture(2048, 1024), floorTexture(512, 512)};
    fbo.gen(1, &t.framebuffer);
    fbo.genRenderbuffer(1, &t.depthStencil);
    fbo.bindRenderbuffer(GL_RENDERBUFFER, t.depthStencil);
    fbo.storage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 512, 512);
    fbo.bind(GL_FRAMEBUFFER, t.framebuffer);
    fbo.renderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depthStencil);
    drawToWindow();
    for (int k = 0; k < SHADOWS_CSG; ++k) {
        int frames = -1;
        Uint32 t0 = 0, t1 = 0, limit = static_cast<Uint32>(seconds * 1000);
        SDL_Event ev;
        while (frames < 0 || t1 - t0 < limit || frames < 5) {
            while (SDL_PollEvent(&ev)) {
            }
            floorFrame(w, static_cast<Effect>(k), mesh, objectTexture, t);
            t1 = SDL_GetTicks();
            if (++frames == 0) t0 = t1;
        }
        fps[k] = frames * 1000.0 / (t1 - t0);
    }
    GLuint textures[4] = {objectTexture, t.small, t.screen, t.across};
    glDeleteTextures(4, textures);
    fbo.remove(1, &t.framebuffer);
    fbo.removeRenderbuffer(1, &t.depthStencil);
    SDL_GL_DeleteContext(c);
    SDL_DestroyWindow(w);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    char pattern[] = "/tmp/tessark-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const Mesh grid = makeGrid();
    const struct {
        const char* name;
        const Mesh* mesh;
    } scenes[] = {{"empty scene", nullptr}, {"100 objects", &grid}};
    const bool emptyOnly = argc > 2 && std::string(argv[2]) == "empty";
    for (const auto& scene : scenes) {
        if (emptyOnly && scene.mesh) continue;
        double engineFps[effectCount] = {}, floorFps[effectCount] = {};
        runFloor(seconds, scene.mesh, floorFps);
        runEngine(seconds, pattern, scene.mesh, engineFps);
        std::printf("%s: engine %.2f ms a frame, floor %.2f ms\n", scene.name, 1000 / engineFps[NONE],
                    1000 / floorFps[NONE]);
        for (int k = 1; k < effectCount; ++k) {
            if (k == SHADOWS_CSG) {
                if (engineFps[k] > 0)
                    std::printf("  %-18s engine %.2f ms (%.3f x without; goal at most 1.3)\n", effectNames[k],
                                1000 / engineFps[k], engineFps[NONE] / engineFps[k]);
                continue;
            }
            const double engineMs = 1000 / engineFps[k], floorMs = 1000 / floorFps[k];
            const double engineExtra = engineMs - 1000 / engineFps[NONE];
            const double floorExtra = floorMs - 1000 / floorFps[NONE];
            std::printf(
                "  %-18s engine %.2f ms (%.3f x without), extra %.2f ms; floor extra %.2f ms; "
                "extra / floor extra = %.3f\n",
                effectNames[k], engineMs, engineMs * engineFps[NONE] / 1000, engineExtra, floorExtra,
                floorExtra > 0 ? engineExtra / floorExtra : 0.0);
        }
    }
    std::filesystem::remove_all(pattern);
    return 0;
}
