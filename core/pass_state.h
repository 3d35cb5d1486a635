// The GL state of drawing passes.
//
// The engine sets a baseline of GL state at start-up (front faces clockwise,
// culling, depth test and writes on, 2D texturing on, blending and alpha
// test off, modelview matrix mode, empty matrix stacks). A pass that needs
// more declares it in a PassState; a PassScope sets exactly those fields for
// the pass's lifetime and puts each back as it found it. GlSnapshot reads
// the state that passes must leave as they found it, for the frame-end check
// of debug builds.
#pragma once
#include <GL/gl.h>

#include <cstddef>
#include <cstdint>

#include "core/blend_modes.h"

enum class Switch : int8_t { keep, on, off };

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
    GLenum frontFace = 0;          // 0: keep; else GL_CW or GL_CCW
    BlendFactors blendFunc{0, 0};  // source 0: keep
    GLenum alphaFunc = 0;          // 0: keep; else with alphaRef
    float alphaRef = 0.0f;
};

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
};

// The state every pass must leave as it found it.
struct GlSnapshot {
    bool blend, depthTest, depthMask, cullFace, texture2D, alphaTest, lighting, multisample;
    bool vertexArray, texCoordArray, normalArray, colorArray;
    GLint frontFace, blendSource, blendDestination, matrixMode;
    GLint modelviewDepth, projectionDepth, textureDepth;

    bool operator==(const GlSnapshot&) const = default;
};

// Reads the current state.
GlSnapshot readGlSnapshot();
// Writes the names of the fields in which `now` differs from `baseline`,
// each as "name now (baseline)", into `out` (cut to `capacity`). Returns
// the number of differing fields.
int describeGlDifference(const GlSnapshot& baseline, const GlSnapshot& now, char* out, size_t capacity);
