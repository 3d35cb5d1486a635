// Shader programs; see programs.h.
#include "resources/programs.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>

#include "core/data_files.h"
#include "core/debug_message.h"
#include "core/engine.h"
#include "core/gl_entry.h"
#include "resources/program_file.h"

namespace {

// Loads ARB and GLSL program files, compiles them through the driver and keeps the resulting names
// in the engine's program table. A load finds and reads its files, compiles them and ends in
// enter, which records the program with no users. attachProgram and detachProgram then move the
// user count as object fields take and drop names, and the last detach deletes the program.
// Entries are removed by moving the last one into the gap, so a pointer into the table holds only
// until the next removal. The loaders test usable before compiling; compileArbText leaves that
// test to its caller.
bool usable(const Engine& e) {
    return e.programsAvailable && glEntry.glGenProgramsARB && glEntry.glCreateProgram;
}

// The data-folder path of "<name>.<extension>" in `path`, or false.
bool findProgramFile(const Engine& e, const char* name, const char* extension, char* path, size_t capacity) {
    char file[pathCapacity];
    int n = std::snprintf(file, sizeof file, "%s.%s", name, extension);
    // snprintf returns the length the whole name needs, so a count at or above the buffer size
    // means it was cut. Such a name is refused instead of being searched for in its shortened
    // form.
    return n > 0 && static_cast<size_t>(n) < sizeof file && findDataFile(e.dataFolder, file, path, capacity);
}

GLenum arbTarget(ProgramKind kind) {
    return kind == PROGRAM_ARB_FRAGMENT ? GL_FRAGMENT_PROGRAM_ARB : GL_VERTEX_PROGRAM_ARB;
}

void deleteGlProgram(ProgramKind kind, uint32_t name) {
    if (kind == PROGRAM_GLSL)
        glEntry.glDeleteProgram(name);
    else
        glEntry.glDeleteProgramsARB(1, &name);
}

// Enters a program just made into the table; a full table refuses it and
// deletes it. The name, or -1.
int32_t enter(Engine& e, uint32_t name, ProgramKind kind, const char* path) {
    ProgramTable& t = e.programs;
    if (t.count >= programCapacity) {
        debugMessage("program %s: more than %d programs loaded", path, programCapacity);
        deleteGlProgram(kind, name);
        return -1;
    }
    // With 0 users the entry is dropped by the next releaseUnheldPrograms unless a field is
    // attached first.
    t.entries[t.count++] = LoadedProgram{name, kind, 0};
    return static_cast<int32_t>(name);
}

// glGetError clears one flag per call, so it is repeated until none is left. The limit of 16 ends
// the loop where errors never stop, as can happen without a current context.
void clearGlErrors() {
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// A compiled shader of `type` from the file at `path`, or 0 (with the
// reason on the debugger output).
GLuint compileShader(GLenum type, const char* path) {
    ProgramFile file;
    if (const char* reason = readProgramFile(path, programFileCap, &file)) {
        debugMessage("shader %s: %s", path, reason);
        return 0;
    }
    GLuint shader = glEntry.glCreateShader(type);
    const GLchar* text = file.text;
    auto length = static_cast<GLint>(file.size);
    // The length is passed, so the driver does not look for a terminator. OpenGL copies the source
    // here, which is why the file can be freed before the result is checked.
    glEntry.glShaderSource(shader, 1, &text, &length);
    glEntry.glCompileShader(shader);
    freeProgramFile(file);
    GLint compiled = GL_FALSE;
    glEntry.glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE) return shader;
    char log[1024] = {};
    glEntry.glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    debugMessage("shader %s does not compile: %s", path, log);
    glEntry.glDeleteShader(shader);
    return 0;
}

}  // namespace

int32_t compileArbText(ProgramKind kind, const char* text, size_t size, const char* source) {
    GLenum target = arbTarget(kind);
    // An error left by earlier calls would otherwise be taken for a rejection of this text at the
    // glGetError below.
    clearGlErrors();
    GLuint program = 0;
    glEntry.glGenProgramsARB(1, &program);
    glEntry.glBindProgramARB(target, program);
    glEntry.glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(size), text);
    bool rejected = glGetError() == GL_INVALID_OPERATION;
    if (rejected) {
        const GLubyte* why = glGetString(GL_PROGRAM_ERROR_STRING_ARB);
        debugMessage("program %s is rejected: %s", source, why ? reinterpret_cast<const char*>(why) : "");
    }
    glEntry.glBindProgramARB(target, 0);
    if (!rejected) return static_cast<int32_t>(program);
    glEntry.glDeleteProgramsARB(1, &program);
    return -1;
}

int32_t loadArbProgram(Engine& e, const char* name) {
    char path[pathCapacity];
    if (!findProgramFile(e, name, "vp", path, sizeof path) &&
        !findProgramFile(e, name, "fp", path, sizeof path))
        return -1;
    ProgramFile file;
    if (const char* reason = readProgramFile(path, programFileCap, &file)) {
        debugMessage("program %s: %s", path, reason);
        return -1;
    }
    // The text decides the kind, not the extension: a ".vp" file that holds "!!ARBfp" becomes a
    // fragment program.
    ArbTextKind text = arbTextKind(file.text, file.size);
    // The header is tested before the driver's support, so a file without one is reported even
    // where programs are unavailable.
    if (text == ARB_TEXT_NONE || !usable(e)) {
        if (text == ARB_TEXT_NONE) debugMessage("program %s: no \"!!ARBvp\" or \"!!ARBfp\" header", path);
        freeProgramFile(file);
        return -1;
    }
    ProgramKind kind = text == ARB_TEXT_VERTEX ? PROGRAM_ARB_VERTEX : PROGRAM_ARB_FRAGMENT;
    int32_t program = compileArbText(kind, file.text, file.size, path);
    freeProgramFile(file);
    if (program == -1) return -1;
    return enter(e, static_cast<uint32_t>(program), kind, path);
}

int32_t loadGlslProgram(Engine& e, const char* name) {
    if (!usable(e)) return -1;
    const struct {
        const char* extension;
        GLenum type;
    } stages[] = {{"vert", GL_VERTEX_SHADER}, {"frag", GL_FRAGMENT_SHADER}};
    GLuint shaders[2] = {0, 0};
    // `named` keeps the path of the last stage found for later messages, whatever a search for a
    // missing stage does to `path`.
    char path[pathCapacity], named[pathCapacity] = {};
    bool found = false, failed = false;
    // Stops at the first stage that fails to compile. A shader already made stays in `shaders`,
    // and the loop at the end deletes it on every outcome.
    for (int i = 0; i < 2 && !failed; ++i) {
        if (!findProgramFile(e, name, stages[i].extension, path, sizeof path)) continue;
        found = true;
        std::snprintf(named, sizeof named, "%s", path);
        shaders[i] = compileShader(stages[i].type, path);
        failed = shaders[i] == 0;
    }
    GLuint program = 0;
    if (found && !failed) {
        program = glEntry.glCreateProgram();
        for (GLuint shader : shaders)
            if (shader) glEntry.glAttachShader(program, shader);
        glEntry.glLinkProgram(program);
        GLint linked = GL_FALSE;
        glEntry.glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE) {
            char log[1024] = {};
            glEntry.glGetProgramInfoLog(program, sizeof log, nullptr, log);
            debugMessage("program %s does not link: %s", named, log);
            glEntry.glDeleteProgram(program);
            program = 0;
        }
    }
    // Attached shaders live on with the program; the names themselves are
    // no longer needed.
    for (GLuint shader : shaders)
        if (shader) glEntry.glDeleteShader(shader);
    return program ? enter(e, program, PROGRAM_GLSL, named) : -1;
}

void deleteAllPrograms(Engine& e) {
    if (!usable(e)) return;
    for (int32_t& builtin : e.builtinPrograms) {
        if (builtin != -1) {
            auto name = static_cast<GLuint>(builtin);
            glEntry.glDeleteProgramsARB(1, &name);
        }
        builtin = -1;
    }
    // A GLSL program that is current is only flagged for deletion by OpenGL, so none may be
    // current when the table is emptied.
    glEntry.glUseProgram(0);
    ProgramTable& t = e.programs;
    for (int i = 0; i < t.count; ++i) deleteGlProgram(t.entries[i].kind, t.entries[i].name);
    t.count = 0;
}

int releaseUnheldPrograms(Engine& e) {
    ProgramTable& t = e.programs;
    int released = 0;
    // Runs from the end because removal moves the last entry into the gap: that entry has already
    // been visited and kept, so none is skipped. With entries A, B, C and only B unheld, C moves
    // to B's place and the loop goes on to A.
    for (int i = t.count - 1; i >= 0; --i) {
        if (t.entries[i].users > 0) continue;
        // Without a context the driver cannot be called; the entry is still dropped and counted.
        if (e.hglrc) {
            if (t.entries[i].kind == PROGRAM_GLSL) glEntry.glUseProgram(0);
            deleteGlProgram(t.entries[i].kind, t.entries[i].name);
        }
        t.entries[i] = t.entries[--t.count];
        ++released;
    }
    return released;
}

// The kind is compared as well as the name because ARB and GLSL programs are numbered separately,
// so one of each may have the same number. Negative names are turned away before the unsigned cast
// could make them large valid-looking ones.
LoadedProgram* findProgram(Engine& e, int32_t program, ProgramKind kind) {
    if (program < 0) return nullptr;
    ProgramTable& t = e.programs;
    for (int i = 0; i < t.count; ++i)
        if (t.entries[i].name == static_cast<uint32_t>(program) && t.entries[i].kind == kind)
            return &t.entries[i];
    return nullptr;
}

bool attachProgram(Engine& e, int32_t& field, ProgramKind kind, int32_t program) {
    if (program == field) return true;
    LoadedProgram* entry = findProgram(e, program, kind);
    if (!entry) return false;
    // Counted before the old program is let go: detachProgram may move table entries, after which
    // `entry` could point at another program.
    ++entry->users;
    detachProgram(e, field, kind);
    field = program;
    return true;
}

void detachProgram(Engine& e, int32_t& field, ProgramKind kind) {
    LoadedProgram* entry = findProgram(e, field, kind);
    // Reset first, so the field ends at -1 even when its program is not in the table or is still
    // held elsewhere.
    field = -1;
    if (!entry || --entry->users > 0) return;
    if (e.hglrc) {
        if (kind == PROGRAM_GLSL) glEntry.glUseProgram(0);
        deleteGlProgram(kind, entry->name);
    }
    ProgramTable& t = e.programs;
    *entry = t.entries[--t.count];
}

void setProgramParameter(Engine& e, bool isVertex, int32_t program, float x, float y, float z, float w) {
    ProgramKind kind = isVertex ? PROGRAM_ARB_VERTEX : PROGRAM_ARB_FRAGMENT;
    if (!usable(e) || !findProgram(e, program, kind)) return;
    GLenum target = arbTarget(kind);
    glEntry.glBindProgramARB(target, static_cast<GLuint>(program));
    // Local parameters are stored in the program object, so the value outlasts the unbinding below
    // and applies whenever the program is bound again.
    glEntry.glProgramLocalParameter4fARB(target, 0, x, y, z, w);
    glEntry.glBindProgramARB(target, 0);
}

void bindProgramWithParameter(const Engine& e, bool isVertex, int32_t program, float x, float y, float z,
                              float w) {
    // The name is not looked up in the table, so programs kept outside it, such as the built-ins,
    // can be bound too.
    if (program == -1 || !usable(e)) return;
    GLenum target = isVertex ? GL_VERTEX_PROGRAM_ARB : GL_FRAGMENT_PROGRAM_ARB;
    glEnable(target);
    glEntry.glBindProgramARB(target, static_cast<GLuint>(program));
    glEntry.glProgramLocalParameter4fARB(target, 0, x, y, z, w);
}
