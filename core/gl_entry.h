// OpenGL entry points beyond 1.1, fetched by name at start-up. A pointer is
// null when its group was not fetched; callers test the capability switch
// that guards the group (see capabilities.h), never the pointer's origin.
#pragma once
#include <GL/gl.h>
#include <GL/glext.h>

struct GlEntryPoints {
    // multitexture ("GL_ARB_multitexture")
    PFNGLACTIVETEXTUREARBPROC glActiveTextureARB = nullptr;
    PFNGLCLIENTACTIVETEXTUREARBPROC glClientActiveTextureARB = nullptr;
    PFNGLMULTITEXCOORD2FARBPROC glMultiTexCoord2fARB = nullptr;
    PFNGLMULTITEXCOORD2FVARBPROC glMultiTexCoord2fvARB = nullptr;
    PFNGLMULTITEXCOORD3FVARBPROC glMultiTexCoord3fvARB = nullptr;
    // ARB programs (programsAvailable)
    PFNGLGENPROGRAMSARBPROC glGenProgramsARB = nullptr;
    PFNGLBINDPROGRAMARBPROC glBindProgramARB = nullptr;
    PFNGLPROGRAMSTRINGARBPROC glProgramStringARB = nullptr;
    PFNGLPROGRAMLOCALPARAMETER4FARBPROC glProgramLocalParameter4fARB = nullptr;
    PFNGLDELETEPROGRAMSARBPROC glDeleteProgramsARB = nullptr;
    // GLSL (programsAvailable)
    PFNGLCREATESHADERPROC glCreateShader = nullptr;
    PFNGLSHADERSOURCEPROC glShaderSource = nullptr;
    PFNGLCOMPILESHADERPROC glCompileShader = nullptr;
    PFNGLCREATEPROGRAMPROC glCreateProgram = nullptr;
    PFNGLATTACHSHADERPROC glAttachShader = nullptr;
    PFNGLLINKPROGRAMPROC glLinkProgram = nullptr;
    PFNGLUSEPROGRAMPROC glUseProgram = nullptr;
    PFNGLDELETEPROGRAMPROC glDeleteProgram = nullptr;
    PFNGLDELETESHADERPROC glDeleteShader = nullptr;
    PFNGLGETSHADERIVPROC glGetShaderiv = nullptr;
    PFNGLGETSHADERINFOLOGPROC glGetShaderInfoLog = nullptr;
    PFNGLGETPROGRAMIVPROC glGetProgramiv = nullptr;
    PFNGLGETPROGRAMINFOLOGPROC glGetProgramInfoLog = nullptr;
    // framebuffer objects (framebufferObjects): the core names, or the EXT
    // ones under the same fields
    PFNGLGENFRAMEBUFFERSPROC glGenFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC glDeleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC glBindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC glFramebufferTexture2D = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC glFramebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC glCheckFramebufferStatus = nullptr;
    PFNGLGENRENDERBUFFERSPROC glGenRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC glDeleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC glBindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC glRenderbufferStorage = nullptr;
    // scaled copies between framebuffers: null where the driver has only
    // the EXT objects without "GL_EXT_framebuffer_blit"
    PFNGLBLITFRAMEBUFFERPROC glBlitFramebuffer = nullptr;
    // separate stencil operations (separateStencil)
    PFNGLSTENCILOPSEPARATEPROC glStencilOpSeparate = nullptr;
    // timer queries (timerQueries)
    PFNGLGENQUERIESPROC glGenQueries = nullptr;
    PFNGLDELETEQUERIESPROC glDeleteQueries = nullptr;
    PFNGLBEGINQUERYPROC glBeginQuery = nullptr;
    PFNGLENDQUERYPROC glEndQuery = nullptr;
    PFNGLGETQUERYOBJECTUI64VPROC glGetQueryObjectui64v = nullptr;
    // secondary colour (normalMaps)
    PFNGLSECONDARYCOLOR3FVEXTPROC glSecondaryColor3fvEXT = nullptr;
    PFNGLSECONDARYCOLORPOINTEREXTPROC glSecondaryColorPointerEXT = nullptr;
};

// The process's entry points; filled on the main thread at start-up.
extern GlEntryPoints glEntry;

void fetchMultitextureEntryPoints();
// Makes `unit` the active and the client-active texture unit; nothing
// without multitexture.
void selectTextureUnit(int unit);
void fetchProgramEntryPoints();
void fetchSecondaryColorEntryPoint();
// Fills the timer-query group; true when every entry point was found.
bool fetchTimerQueryEntryPoints();
// Fills the framebuffer-object group by its core names or, with `ext`, by
// the EXT names; true when every entry point was found.
bool fetchFramebufferEntryPoints(bool ext);
// Fills glStencilOpSeparate; true when found.
bool fetchSeparateStencilEntryPoint();
