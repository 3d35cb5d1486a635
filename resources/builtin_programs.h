// The three ARB vertex programs built into the engine for per-pixel
// lighting: [0] the half vector (specular pass), [1] the light vector
// (normal-map pass), [2] the emboss offset (bump pass).
#pragma once

struct Engine;

constexpr int builtinHalfVector = 0;
constexpr int builtinLightVector = 1;
constexpr int builtinEmboss = 2;

// Compiles the built-ins into `builtinPrograms` (-1 for each the driver
// rejects, or all without programs) and clears `normalMaps` without the
// light-vector program and, when programs exist, `bumpMaps` without the
// emboss program (without programs the emboss pass has a fixed-function
// path). A rejected text's error goes to the debugger output. No program is
// left bound.
void compileBuiltinPrograms(Engine& e);

// The same with other texts in place of the built-in ones, in the same order.
void compileBuiltinPrograms(Engine& e, const char* const (&programTexts)[3]);
