// What the full-screen effects share: the state of an effect pass,
// the scene rendered into a small texture, the texture added over the
// finished frame, and the two-direction blur made of shifted copies. Bloom and glow blur with the same
// function; each effect runs its passes in a PassScope of effectPass.
#pragma once
#include <GL/gl.h>

#include <cstdint>

#include "core/framebuffer.h"
#include "core/pass_state.h"

struct Engine;

// The state of an effect pass, for a PassScope: multisampling off when the
// engine has it on; with `wholeWindow` in stereo mode, the viewport set to
// the whole window; the projection and modelview matrices saved and loaded
// with identity, so that -1..1 spans the viewport.
PassState effectPass(const Engine& e, bool wholeWindow);

// Clears colour (to black), depth and stencil in the rectangle (0, 0,
// width, height) only: the small pictures of the effects need no clear of
// the whole (multisampled) window, which the frame clears itself.
void clearRectangle(int width, int height);

// Makes the colour clears of a pass black: an effect's own picture holds
// only what it draws, so the scene's background is never added over the
// frame.
void clearToBlack(PassState& s);

// Adds the 2D texture in `slot` over the viewport: (GL_SRC_ALPHA, GL_ONE)
// blending, no depth test, white, clockwise faces culled. With a second
// slot (not 0) both are added in one quad, the second through texture unit
// 1 (the engine's textureCombine): the sum is clamped to 1 as two quads
// would clamp it. The GL state is as it was afterwards. Counts nothing.
void addTextureOverFrame(const Engine& e, int32_t slot, int32_t secondSlot = 0);

// The blur of an effect: `copies` shifted copies a direction, `offset` / W
// apart in device units (W the texture's width, so offset / 2 texels), each
// of alpha `alpha`, centred about the unshifted image.
struct BlurCopies {
    int32_t copies = 4;
    int32_t offset = 2;
    float alpha = 0.3f;
};

// Begins a draw into the 2D texture `texture` of width x height
// (core/framebuffer.h): the viewport is the texture's and the draw cleared.
// False when the draw cannot begin.
bool beginEffectDraw(Engine& e, GLuint texture, int32_t width, int32_t height, TextureDraw& d);

// Blurs the picture in the texture in `slot` (W x H) in place: draws the
// shifted copies of it horizontally into a scratch texture of its size, then
// those of the scratch texture vertically back into it, each onto a cleared
// picture, additively. The viewport is (0, 0, W, H) afterwards. Expects
// identity matrices (effectPass); the other GL state is as it was.
void blurIntoTexture(Engine& e, int32_t slot, const BlurCopies& blur);

// Renders the scene as the frame's camera sees it (both eyes side by side
// in stereo mode) into the 2D texture `texture` of width x height, with the
// window's aspect; `draw` draws one view (null: the scene and transparent
// passes). The engine's view is as before (window size, projection,
// modelview, view matrix, frustum, viewport) and marked changed, so the
// frame captures it again. False (nothing drawn) when the draw cannot begin.
bool renderSceneInto(Engine& e, GLuint texture, int32_t width, int32_t height, void (*draw)(Engine&));
