// What the full-screen effects share: the state of an effect pass,
// the scene rendered into a small texture, the texture added over the
// finished frame, and the two-direction blur made of shifted copies. Bloom and glow blur with the same
// function; each effect runs its passes in a PassScope of effectPass.
#pragma once
#include <cstdint>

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

// Makes the colour clears of its lifetime black and gives the clear colour
// back after: an effect's own picture holds only what it draws, so the
// scene's background is never added over the frame.
class BlackClears {
public:
    BlackClears();
    ~BlackClears();
    BlackClears(const BlackClears&) = delete;
    BlackClears& operator=(const BlackClears&) = delete;

private:
    float previous_[4];
};

// Adds the 2D texture in `slot` over the viewport: (GL_SRC_ALPHA, GL_ONE)
// blending, no depth test, white, clockwise faces culled. The GL state is
// as it was afterwards. Counts nothing.
void addTextureOverFrame(const Engine& e, int32_t slot);

// The blur of an effect: `copies` shifted copies a direction, `offset` / W
// apart in device units (W the texture's width, so offset / 2 texels), each
// of alpha `alpha`, centred about the unshifted image.
struct BlurCopies {
    int32_t copies = 4;
    int32_t offset = 2;
    float alpha = 0.3f;
};

// Blurs the picture in the framebuffer rectangle (0, 0, W, H) into the
// texture in `slot` of size W x H: copies the rectangle into it, then twice
// (horizontally, then vertically) clears the buffers, draws the shifted
// copies of the texture additively and copies the result back. The
// viewport is (0, 0, W, H) afterwards and the buffers hold the blur. Expects
// identity matrices (effectPass); the other GL state is as it was.
void blurIntoTexture(Engine& e, int32_t slot, const BlurCopies& blur);

// Renders the scene as the frame's camera sees it (both eyes side by side
// in stereo mode) at the size of the target in `slot`, with the window's
// aspect; `draw` draws one view (null: the scene and transparent passes).
// The picture is left in the framebuffer rectangle (0, 0, W, H), where
// blurIntoTexture takes it. The engine's view is as before
// (window size, projection, modelview, view matrix, frustum, viewport) and
// marked changed, so the frame captures it again.
void renderSceneInto(Engine& e, int32_t slot, void (*draw)(Engine&));
