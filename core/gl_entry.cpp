// Fetching OpenGL entry points by name.
#include "core/gl_entry.h"

#include "platform/platform.h"

GlEntryPoints glEntry;

namespace {
template <typename F>
void fetch(F& slot, const char* name) {
    slot = reinterpret_cast<F>(platformGetProcAddress(name));
}
}  // namespace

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
    if (!glEntry.glActiveTextureARB || !glEntry.glClientActiveTextureARB) return;
    glEntry.glActiveTextureARB(GL_TEXTURE0_ARB + unit);
    glEntry.glClientActiveTextureARB(GL_TEXTURE0_ARB + unit);
}

void fetchSecondaryColorEntryPoint() {
    FETCH(glSecondaryColor3fvEXT);
    FETCH(glSecondaryColorPointerEXT);
}
