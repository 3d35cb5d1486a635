// Window and context creation; see window_context.h.
#include "engine/window_context.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/engine.h"
#include "engine/capabilities.h"
#include "resources/builtin_programs.h"
#include "resources/font.h"
#include "resources/texture_bank.h"
#include "view/camera.h"
#include "view/fog.h"

void applyDefaultGlState() {
    glFrontFace(GL_CW);
    glEnable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT, GL_FILL);
    glCullFace(GL_BACK);
    glClearColor(0, 0, 0, 1);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClearDepth(1.0);
    glClearStencil(0);
    glShadeModel(GL_FLAT);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_AUTO_NORMAL);
    glEnable(GL_NORMALIZE);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glLineWidth(1.0f);
}

namespace {

// Makes the window and its context current; false when either fails.
bool openWindowAndContext(Engine& e) {
    WindowRequest request;
    request.title = "Tessark";
    request.x = e.windowX;
    request.y = e.windowY;
    request.width = e.windowWidth;
    request.height = e.windowHeight;
    request.multisample = e.multisample;
    request.samples = e.samples;
    request.headless = e.options.headless;
    bool gotMultisample = false;
    e.hwnd = platformCreateWindow(request, &gotMultisample);
    e.hdc = e.hwnd;
    if (!e.hwnd) return false;
    // A window made without the multisampled format it asked for has none.
    if (!gotMultisample) e.multisample = false;
    e.hglrc = platformCreateContext(e.hwnd);
    if (!e.hglrc) return false;
    if (!platformMakeCurrent(e.hwnd, e.hglrc)) {
        std::fprintf(stderr, "tessark: cannot make the OpenGL context current\n");
        return false;
    }
    return true;
}

}  // namespace

bool softwareRenderer(const char* renderer) {
    if (!renderer) return false;
    for (const char* name : {"llvmpipe", "softpipe", "Software Rasterizer"})
        if (std::strstr(renderer, name)) return true;
    return false;
}

bool createWindowAndContext(Engine& e) {
    if (e.options.samples >= 0) {
        e.samples = e.options.samples;
        e.multisample = e.options.samples > 0;
    }
    if (!openWindowAndContext(e)) return false;
    // A software rasteriser fills every sample and resolves them at every
    // swap: on llvmpipe that is about half of a full scene's frame. Unless
    // the command line asked for samples, its window is made again without.
    if (e.options.samples < 0 && e.multisample &&
        softwareRenderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)))) {
        destroyWindowAndContext(e);
        e.multisample = false;
        if (!openWindowAndContext(e)) return false;
    }

    applyDefaultGlState();
    CapabilityReport caps = detectAndApplyCapabilities(e);
    compileBuiltinPrograms(e);
    if (caps.swapControl) {
        platformSetSwapInterval(e.vsync ? 1 : 0);
        platformGetSwapInterval();
    }
    applyFog(e);
    resizeView(e, -1, -1, 0);
    deleteAllTextures(e);
    loadFont(e);
    e.glBaseline = readGlSnapshot();
    e.frameDelay = 0;
    e.frameCount = 0;
    e.fps = 0;
    platformShowWindow(e.hwnd);
    return true;
}

void destroyWindowAndContext(Engine& e) {
    if (e.hglrc) {
        platformMakeCurrent(nullptr, nullptr);
        platformDeleteContext(e.hglrc);
        e.hglrc = nullptr;
    }
    platformDestroyWindow(e.hwnd);
    e.hwnd = nullptr;
    e.hdc = nullptr;
}
