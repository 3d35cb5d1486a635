// Capability detection; see capabilities.h.
#include "engine/capabilities.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "core/engine.h"
#include "core/gl_entry.h"

namespace {
// A null extension string counts as supporting nothing, so without one each switch tested through
// here ends up off.
bool has(const char* extensions, const char* name) {
    return extensions && std::strstr(extensions, name) != nullptr;
}
}  // namespace

CapabilityReport detectCapabilities(Engine& e, const char* ext, bool swapControl, int glMaxTextureSize) {
    CapabilityReport r;
    // Only a wanted switch is tested, so one that starts false stays false whatever the driver
    // offers; programs need both the fragment and the vertex extension.
    if (e.programsAvailable)
        e.programsAvailable = has(ext, "GL_ARB_fragment_program") && has(ext, "GL_ARB_vertex_program");
    r.swapControl = swapControl;
    r.multitexture = has(ext, "GL_ARB_multitexture");
    r.programs = e.programsAvailable;
    if (e.multisample) e.multisample = has(ext, "GL_ARB_multisample");
    r.multisampleFilterHint = e.multisample && has(ext, "GL_NV_multisample_filter_hint");
    // Assigned without looking at the old value: it records what the driver has, even when
    // e.anisotropic is off.
    e.driverAnisotropy = has(ext, "GL_EXT_texture_filter_anisotropic");
    if (e.cubeMaps) e.cubeMaps = has(ext, "GL_ARB_texture_cube_map");
    if (e.stencilWrap) e.stencilWrap = has(ext, "GL_EXT_stencil_wrap");
    // Reads r.multitexture, so it must follow that test; the multiply-add switch below in turn
    // reads the textureCombine value settled here.
    if (e.textureCombine) e.textureCombine = r.multitexture && has(ext, "GL_ARB_texture_env_combine");
    if (e.multiplyAddCombine)
        e.multiplyAddCombine = e.textureCombine && has(ext, "GL_ATI_texture_env_combine3") &&
                               has(ext, "GL_ARB_texture_border_clamp");
    if (e.anisotropic) {
        e.anisotropic = has(ext, "GL_EXT_texture_filter_anisotropic");
        // A missing extension clears the level with the switch; a switch that was already off
        // leaves the level as it is.
        if (!e.anisotropic) e.anisotropyLevel = 0;
    }
    if (e.textureCompression) e.textureCompression = has(ext, "GL_EXT_texture_compression_s3tc");
    if (e.normalMaps)
        e.normalMaps = e.programsAvailable && has(ext, "GL_ARB_texture_env_combine") &&
                       has(ext, "GL_ARB_texture_env_dot3") && has(ext, "GL_EXT_secondary_color");
    r.secondaryColor = e.normalMaps;
    if (e.timerQueries) e.timerQueries = has(ext, "GL_ARB_timer_query");
    if (e.framebufferObjects) {
        // The EXT form needs packed depth and stencil for the scene's stencil effects.
        const bool arb = has(ext, "GL_ARB_framebuffer_object");
        // The ARB form wins when both are offered, so framebufferExt is set only when the EXT
        // names are the ones to fetch.
        r.framebufferExt =
            !arb && has(ext, "GL_EXT_framebuffer_object") && has(ext, "GL_EXT_packed_depth_stencil");
        e.framebufferObjects = arb || r.framebufferExt;
    }
    // This can only lower the size: a wanted 4096 becomes 2048 on a driver limit of 2048 and stays
    // 4096 on 8192.
    if (e.maxTextureSize > glMaxTextureSize) e.maxTextureSize = static_cast<int16_t>(glMaxTextureSize);
    return r;
}

CapabilityReport detectAndApplyCapabilities(Engine& e) {
    // glGetString and glGetIntegerv answer for the current context, so it must be made current
    // first.
    platformMakeCurrent(e.hwnd, e.hglrc);
    const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    CapabilityReport r = detectCapabilities(e, ext, platformHasSwapControl(), maxSize);
    if (r.multitexture) {
        fetchMultitextureEntryPoints();
        GLint units = 1;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
        e.textureUnits = units > 1 ? units : 1;
    }
    if (r.programs) fetchProgramEntryPoints();
    if (e.multisample) {
        glEnable(GL_MULTISAMPLE_ARB);
        if (r.multisampleFilterHint) glHint(GL_MULTISAMPLE_FILTER_HINT_NV, GL_FASTEST);
    } else {
        glDisable(GL_MULTISAMPLE_ARB);
    }
    if (r.secondaryColor) fetchSecondaryColorEntryPoint();
    // A switch that passed detection is still cleared when the fetch of its entry points returns
    // false.
    if (e.timerQueries) e.timerQueries = fetchTimerQueryEntryPoints();
    if (e.framebufferObjects) e.framebufferObjects = fetchFramebufferEntryPoints(r.framebufferExt);
    // The ARB objects include the blit; the EXT ones have it as an extension of its own.
    if (r.framebufferExt && !has(ext, "GL_EXT_framebuffer_blit")) glEntry.glBlitFramebuffer = nullptr;
    // glStencilOpSeparate is core from GL 2.0, which the extension string does not name.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // Accepts one-digit major versions from 2 up: "2.1" passes, "1.5" fails, and a null string
    // counts as too old.
    const bool gl2 = version && version[0] >= '2' && version[0] <= '9' && version[1] == '.';
    if (e.separateStencil) e.separateStencil = gl2 && fetchSeparateStencilEntryPoint();
    return r;
}
