// Frame time of two scenes at 1200 x 800, the empty scene and the 100
// objects of bench/objects, without an effect and with each of bloom
// (normal and full-screen mode), glow and blur: each ratio to the same frame
// without the effect. The floor is a bare SDL2 + OpenGL program drawing the
// same frame plus exactly the effect's extra work (copies into textures,
// the bright pass, the blur's quads, the quad over the frame; for normal
// bloom and glow on the object scene also the second render of the objects
// at texture size); the effect's extra time is compared with the floor's.
//
//   effects_bench [seconds per run] [empty]   ("empty": the empty scene only)
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/engine_frames.h"
#include "bench/support/floor_window.h"
#include "bench/support/object_scene.h"
#include "core/engine.h"
#include "engine/command_entry.h"
#include "engine/startup.h"
#include "platform/platform.h"
#include "resources/texture_bank.h"
#include "script/command.h"

namespace {

using namespace object_scene;

enum Effect { NONE, BLOOM, BLOOM_FULLSCREEN, GLOW, BLUR, effectCount };
const char* const effectNames[effectCount] = {"none", "bloom", "bloom full-screen", "glow", "blur"};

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
    }
    for (int k = 0; k < effectCount; ++k) {
        useEffect(e, static_cast<Effect>(k));
        fps[k] = measureEngineFps(seconds);
    }
    destroyEngine();
}

// The floor's textures: the 512 x 512 blur texture and the window copy.
struct FloorTargets {
    GLuint small = 0, screen = 0;
};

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

void screenMatrices(bool push) {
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

// The blur of the 512 picture in the framebuffer: copy, then two directions
// of four additive copies, each copied back.
void blurSmall(GLuint small) {
    copyInto(small, 512, 512);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4f(1, 1, 1, 0.3f);
    const float step = 2.0f / 512;
    for (int direction = 0; direction < 2; ++direction) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        for (int i = -1; i <= 2; ++i) {
            float dx = direction == 0 ? i * step : 0, dy = direction == 1 ? i * step : 0;
            quad(-1 + dx, -1 + dy, 1 + dx, 1 + dy, 1, 1);
        }
        copyInto(small, 512, 512);
    }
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
        glViewport(0, 0, 512, 512);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glBindTexture(GL_TEXTURE_2D, objectTexture);
        if (mesh) drawFloorObjects(*mesh);
        glDisable(GL_DEPTH_TEST);
        screenMatrices(true);
        if (effect == BLOOM) {
            copyInto(t.small, 512, 512);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            brightQuad(t.small, 1, 1);
        }
        blurSmall(t.small);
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
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        brightQuad(t.screen, sw, sh);
        blurSmall(t.small);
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
    FloorTargets t{floorTexture(512, 512), floorTexture(2048, 1024)};
    for (int k = 0; k < effectCount; ++k) {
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
    GLuint textures[3] = {objectTexture, t.small, t.screen};
    glDeleteTextures(3, textures);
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
