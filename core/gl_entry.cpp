// Fetching OpenGL entry points by name.
#include "core/gl_entry.h"

#include "platform/platform.h"

// Looks up OpenGL functions by name, one group at a time, and stores the pointers in a single
// global table through which they are called. A slot stays null until its group has been fetched.
// The timer-query, framebuffer and stencil groups also report whether their pointers came back
// non-null, while the other groups return nothing. The table has no lock, so a group must be
// filled before another thread calls through it.
GlEntryPoints glEntry;

namespace {
template <typename F>
void fetch(F& slot, const char* name) {
    // The result overwrites the slot untested, so a second fetch replaces the first and a null
    // lookup result is stored as null.
    slot = reinterpret_cast<F>(platformGetProcAddress(name));
}
}  // namespace

// The one argument serves as both the field and, through #name, the lookup string, so a field must
// be spelled exactly like the GL function.
#define FETCH(name) fetch(glEntry.name, #name)

void fetchMultitextureEntryPoints() {
    FETCH(glActiveTextureARB);
    FETCH(glClientActiveTextureARB);
    FETCH(glMultiTexCoord2fARB);
    FETCH(glMultiTexCoord2fvARB);
    FETCH(glMultiTexCoord3fvARB);
}

void fetchProgramEntryPoints() {
    FETCH(glGenProgramsARB);
    FETCH(glBindProgramARB);
    FETCH(glProgramStringARB);
    FETCH(glProgramLocalParameter4fARB);
    FETCH(glDeleteProgramsARB);
    FETCH(glCreateShader);
    FETCH(glShaderSource);
    FETCH(glCompileShader);
    FETCH(glCreateProgram);
    FETCH(glAttachShader);
    FETCH(glLinkProgram);
    FETCH(glUseProgram);
    FETCH(glDeleteProgram);
    FETCH(glDeleteShader);
    FETCH(glGetShaderiv);
    FETCH(glGetShaderInfoLog);
    FETCH(glGetProgramiv);
    FETCH(glGetProgramInfoLog);
}

void selectTextureUnit(int unit) {
    // Both pointers are tested before either call, so the two selectors cannot end up on different
    // units.
    if (!glEntry.glActiveTextureARB || !glEntry.glClientActiveTextureARB) return;
    // Unit 2 becomes GL_TEXTURE0_ARB + 2, which equals GL_TEXTURE2_ARB because the enumerants are
    // consecutive.
    glEntry.glActiveTextureARB(GL_TEXTURE0_ARB + unit);
    // The client selector is separate state: it decides which unit glTexCoordPointer and the
    // texture coordinate array switch act on.
    glEntry.glClientActiveTextureARB(GL_TEXTURE0_ARB + unit);
}

void fetchSecondaryColorEntryPoint() {
    FETCH(glSecondaryColor3fvEXT);
    FETCH(glSecondaryColorPointerEXT);
}

bool fetchTimerQueryEntryPoints() {
    FETCH(glGenQueries);
    FETCH(glDeleteQueries);
    FETCH(glBeginQuery);
    FETCH(glEndQuery);
    FETCH(glGetQueryObjectui64v);
    return glEntry.glGenQueries && glEntry.glDeleteQueries && glEntry.glBeginQuery && glEntry.glEndQuery &&
           glEntry.glGetQueryObjectui64v;
}

bool fetchFramebufferEntryPoints(bool ext) {
    // The slot is a generic reference because each field has its own function pointer type.
    auto get = [ext](auto& slot, const char* core, const char* extName) {
        fetch(slot, ext ? extName : core);
    };
    get(glEntry.glGenFramebuffers, "glGenFramebuffers", "glGenFramebuffersEXT");
    get(glEntry.glDeleteFramebuffers, "glDeleteFramebuffers", "glDeleteFramebuffersEXT");
    get(glEntry.glBindFramebuffer, "glBindFramebuffer", "glBindFramebufferEXT");
    get(glEntry.glFramebufferTexture2D, "glFramebufferTexture2D", "glFramebufferTexture2DEXT");
    get(glEntry.glFramebufferRenderbuffer, "glFramebufferRenderbuffer", "glFramebufferRenderbufferEXT");
    get(glEntry.glCheckFramebufferStatus, "glCheckFramebufferStatus", "glCheckFramebufferStatusEXT");
    get(glEntry.glGenRenderbuffers, "glGenRenderbuffers", "glGenRenderbuffersEXT");
    get(glEntry.glDeleteRenderbuffers, "glDeleteRenderbuffers", "glDeleteRenderbuffersEXT");
    get(glEntry.glBindRenderbuffer, "glBindRenderbuffer", "glBindRenderbufferEXT");
    get(glEntry.glRenderbufferStorage, "glRenderbufferStorage", "glRenderbufferStorageEXT");
    get(glEntry.glBlitFramebuffer, "glBlitFramebuffer", "glBlitFramebufferEXT");
    // glBlitFramebuffer is left out of this test, so the result can be true while that pointer is
    // null; code that blits has to test it separately.
    return glEntry.glGenFramebuffers && glEntry.glDeleteFramebuffers && glEntry.glBindFramebuffer &&
           glEntry.glFramebufferTexture2D && glEntry.glFramebufferRenderbuffer &&
           glEntry.glCheckFramebufferStatus && glEntry.glGenRenderbuffers && glEntry.glDeleteRenderbuffers &&
           glEntry.glBindRenderbuffer && glEntry.glRenderbufferStorage;
}

bool fetchSeparateStencilEntryPoint() {
    FETCH(glStencilOpSeparate);
    return glEntry.glStencilOpSeparate != nullptr;
}
