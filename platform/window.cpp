// Window, OpenGL context, buffer swap and swap interval on SDL2.
#include <SDL.h>

#include <cstdio>
#include <string>

#include "platform/platform.h"

struct PlatformWindow {
    SDL_Window* window;
};

namespace {

// With an X display named, the window must be on it: SDL would otherwise
// fall back to another driver when the connection fails and the engine would
// play with no window at all. A connection can fail while the X server is
// busy, so it is tried a few times before giving up.
// Headless runs take SDL's off-screen driver (an EGL surface on Mesa, no X
// server), whatever the environment names.
bool ensureVideo(bool headless) {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return true;
    const char* display = SDL_getenv("DISPLAY");
    if (headless)
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    else if (display && display[0] && !SDL_getenv("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        SDL_Delay(100);
    }
    std::fprintf(stderr, "tessark: cannot start the video subsystem: %s\n", SDL_GetError());
    return false;
}

void setFormatAttributes(bool multisample, int samples) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, multisample ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, multisample ? samples : 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

SDL_Window* openWindow(const WindowRequest& r) {
    return SDL_CreateWindow(r.title, r.x, r.y, r.width, r.height,
                            SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
}

}  // namespace

PlatformWindow* platformCreateWindow(const WindowRequest& request, bool* gotMultisample) {
    if (gotMultisample) *gotMultisample = false;
    if (!ensureVideo(request.headless)) return nullptr;
    // The off-screen driver loads EGL and the driver behind it for its first
    // window and unloads them with its last. They stay loaded for the
    // process's life instead: a later window needs no second load, and the
    // leak checker can still name the libraries of the driver's own
    // allocations at exit.
    static const bool glLibraryHeld = !request.headless || SDL_GL_LoadLibrary(nullptr) == 0;
    (void)glLibraryHeld;
    bool multisample = request.multisample && request.samples > 0;
    setFormatAttributes(multisample, request.samples);
    SDL_Window* w = openWindow(request);
    if (!w && multisample) {
        // Said only when one sample works: a failure is one line.
        const std::string reason = SDL_GetError();
        multisample = false;
        setFormatAttributes(false, 0);
        w = openWindow(request);
        if (w)
            std::fprintf(stderr, "tessark: no %d-sample pixel format (%s); using one sample\n",
                         request.samples, reason.c_str());
    }
    if (!w) {
        std::fprintf(stderr, "tessark: cannot create the window: %s\n", SDL_GetError());
        return nullptr;
    }
    if (gotMultisample) *gotMultisample = multisample;
    return new PlatformWindow{w};
}

PlatformContext platformCreateContext(PlatformWindow* window) {
    if (!window) return nullptr;
    SDL_GLContext c = SDL_GL_CreateContext(window->window);
    if (!c) std::fprintf(stderr, "tessark: cannot create the OpenGL context: %s\n", SDL_GetError());
    return c;
}

bool platformMakeCurrent(PlatformWindow* window, PlatformContext context) {
    return SDL_GL_MakeCurrent(window ? window->window : nullptr, context) == 0;
}

void platformDeleteContext(PlatformContext context) {
    if (context) SDL_GL_DeleteContext(context);
}

void platformDestroyWindow(PlatformWindow* window) {
    if (!window) return;
    SDL_DestroyWindow(window->window);
    delete window;
}

void platformShowWindow(PlatformWindow* window) {
    if (!window) return;
    SDL_ShowWindow(window->window);
    SDL_RaiseWindow(window->window);
}

void platformSwapBuffers(PlatformWindow* window) {
    if (window) SDL_GL_SwapWindow(window->window);
}

void platformClientSize(PlatformWindow* window, int* width, int* height) {
    *width = 0;
    *height = 0;
    if (window) SDL_GL_GetDrawableSize(window->window, width, height);
}

void platformWindowPosition(PlatformWindow* window, int* x, int* y) {
    *x = 0;
    *y = 0;
    if (window) SDL_GetWindowPosition(window->window, x, y);
}

bool platformHasSwapControl() {
    // Setting the interval it already has fails only when the driver offers
    // no swap-control extension at all.
    return SDL_GL_GetCurrentContext() != nullptr && SDL_GL_SetSwapInterval(SDL_GL_GetSwapInterval()) == 0;
}

bool platformSetSwapInterval(int interval) { return SDL_GL_SetSwapInterval(interval) == 0; }

int platformGetSwapInterval() { return SDL_GL_GetSwapInterval(); }

void* platformGetProcAddress(const char* name) { return SDL_GL_GetProcAddress(name); }
