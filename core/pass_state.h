// The GL state of drawing passes.
//
// The engine sets a baseline of GL state at start-up (front faces clockwise,
// culling, depth test and writes on, 2D texturing on, blending and alpha
// test off, modelview matrix mode, empty matrix stacks). A pass that needs
// more declares it in a PassState; a PassScope sets exactly those fields for
// the pass's lifetime and puts each back as it found it. It is the one way
// a pass saves GL state: besides single fields it saves whole attribute
// groups (viewport, scissor, current colour, stencil, colour buffer, texture
// units, ...) and matrix stacks. GlSnapshot reads the state that passes must
// leave as they found it, for the frame-end check of debug builds and tests.
#pragma once
#include <GL/gl.h>

#include <cstddef>
#include <cstdint>

#include "core/blend_modes.h"

enum class Switch : int8_t { keep, on, off };

// Attribute groups a scope saves whole when it begins and gives back when it
// ends; it sets nothing in them (the pass does, inside the scope).
enum SavedGroup : GLbitfield {
    SAVE_CURRENT = GL_CURRENT_BIT,    // current colour, normal, texture coordinates
    SAVE_ENABLES = GL_ENABLE_BIT,     // every capability switch
    SAVE_LIGHTING = GL_LIGHTING_BIT,  // lights, materials, shade model, colour material
    SAVE_COLOR_BUFFER =
        GL_COLOR_BUFFER_BIT,               // colour mask, blending (switch, function, equation), alpha test
    SAVE_DEPTH = GL_DEPTH_BUFFER_BIT,      // depth test, function and write mask
    SAVE_STENCIL = GL_STENCIL_BUFFER_BIT,  // stencil test, function, operations and masks
    SAVE_POLYGON = GL_POLYGON_BIT,         // culling, front face, polygon mode and offset
    SAVE_VIEWPORT = GL_VIEWPORT_BIT,       // viewport and depth range
    SAVE_SCISSOR = GL_SCISSOR_BIT,         // scissor test and box
    // The active texture unit and, for every unit, its enables, bindings,
    // environment (combiners) and coordinate generation.
    SAVE_TEXTURE_UNITS = GL_TEXTURE_BIT,
    // Every group but multisampling, for renders of a whole scene, which may
    // change any of them.
    SAVE_EVERY_GROUP = 0xFFFFF,
};

// Matrix stacks a scope pushes when it begins and pops when it ends; the
// modelview matrix is selected inside the scope and the matrix mode is put
// back afterwards. The texture stack is the active unit's.
enum SavedMatrix : uint8_t { SAVE_PROJECTION = 1, SAVE_MODELVIEW = 2, SAVE_TEXTURE_MATRIX = 4 };

struct PassState {
    Switch blend = Switch::keep;
    Switch depthTest = Switch::keep;
    Switch depthMask = Switch::keep;
    Switch cullFace = Switch::keep;
    Switch texture2D = Switch::keep;  // on the active texture unit
    Switch alphaTest = Switch::keep;
    Switch lighting = Switch::keep;
    Switch fog = Switch::keep;
    Switch vertexArray = Switch::keep;
    Switch texCoordArray = Switch::keep;
    Switch normalArray = Switch::keep;
    Switch colorArray = Switch::keep;
    Switch multisample = Switch::keep;
    Switch colorMaterial = Switch::keep;
    GLenum frontFace = 0;              // 0: keep; else GL_CW or GL_CCW
    GLenum cullMode = 0;               // 0: keep; else GL_BACK, GL_FRONT or GL_FRONT_AND_BACK
    GLenum shadeModel = 0;             // 0: keep; else GL_FLAT or GL_SMOOTH
    BlendFactors blendFunc{0, 0};      // source 0: keep
    GLint viewport[4] = {0, 0, 0, 0};  // x, y, width, height; width 0: keep
    GLenum alphaFunc = 0;              // 0: keep; else with alphaRef
    float alphaRef = 0.0f;
    // The colour glClear fills with; a red below 0 keeps it (cleared colours
    // lie in 0..1).
    float clearColor[4] = {-1.0f, 0.0f, 0.0f, 0.0f};
    GLbitfield groups = 0;          // SavedGroup flags
    uint8_t matrices = 0;           // SavedMatrix flags
    bool identityMatrices = false;  // the pushed matrices start as identity
    // The client arrays' switches and pointers, saved whole (the capability
    // fields above set single switches).
    bool saveClientArrays = false;
};

// The pushed projection and modelview matrices as identity: -1..1 spans the
// viewport, for drawing over the screen.
PassState screenMatrices();

// Sets the fields of `wanted` that are not `keep` and, when it ends, gives
// each of them back the value it had before. Scopes nest.
class PassScope {
public:
    explicit PassScope(const PassState& wanted);
    ~PassScope();
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;

private:
    PassState previous_;
    GLbitfield groups_;
    uint8_t matrices_;
    bool clientArrays_;
    GLint matrixMode_ = GL_MODELVIEW;
    float currentColor_[4] = {1, 1, 1, 1};
};

// The state every pass must leave as it found it.
struct GlSnapshot {
    bool blend, depthTest, depthMask, cullFace, texture2D, alphaTest, lighting, multisample;
    bool vertexArray, texCoordArray, normalArray, colorArray;
    bool colorMaterial, stencilTest, scissorTest;
    GLint frontFace, blendSource, blendDestination, matrixMode, shadeModel, activeTexture;
    GLint modelviewDepth, projectionDepth, textureDepth;
    float currentColor[4];

    bool operator==(const GlSnapshot&) const = default;
};

// Reads the current state.
GlSnapshot readGlSnapshot();
// Writes the names of the fields in which `now` differs from `baseline`,
// each as "name now (baseline)", into `out` (cut to `capacity`). Returns
// the number of differing fields.
int describeGlDifference(const GlSnapshot& baseline, const GlSnapshot& now, char* out, size_t capacity);
