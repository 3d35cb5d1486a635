// Blend modes as scripts number them (object surfaces, water, particles):
// one table of glBlendFunc factors shared by every element that blends.
#pragma once
#include <GL/gl.h>

struct BlendFactors {
    GLenum source, destination;
};

// The ordinary "over" blend; also every mode number without an entry.
constexpr BlendFactors alphaBlend = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
// A surface blend-mode command with this mode changes nothing.
constexpr int blendModeKeep = 9;

// glBlendFunc factors of a blend mode: 2 to 8 and 10 have their own, any
// other number (0, 1, 9, negative, large) blends "over".
constexpr BlendFactors blendFactors(int mode) {
    constexpr BlendFactors table[] = {
        alphaBlend,                    // 0
        alphaBlend,                    // 1
        {GL_DST_COLOR, GL_SRC_COLOR},  // 2
        {GL_DST_COLOR, GL_ONE},        // 3
        {GL_SRC_ALPHA, GL_DST_COLOR},  // 4
        {GL_SRC_ALPHA, GL_ONE},        // 5
        {GL_ONE, GL_ONE},              // 6
        {GL_SRC_COLOR, GL_DST_COLOR},  // 7
        {GL_DST_COLOR, GL_SRC_ALPHA},  // 8
        alphaBlend,                    // 9
        {GL_SRC_COLOR, GL_ZERO},       // 10
    };
    return mode >= 0 && mode < static_cast<int>(sizeof table / sizeof table[0]) ? table[mode] : alphaBlend;
}

// The glow pass knows only modes 2 to 6; the others blend "over".
constexpr BlendFactors reducedBlendFactors(int mode) {
    return mode >= 2 && mode <= 6 ? blendFactors(mode) : alphaBlend;
}

// GL_BLEND on with the factors.
inline void enableBlend(BlendFactors f) {
    glEnable(GL_BLEND);
    glBlendFunc(f.source, f.destination);
}
