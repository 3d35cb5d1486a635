// Effect render targets; see render_target.h.
#include "effects/render_target.h"

#include <cstddef>
#include <new>

#include "core/command_args.h"
#include "core/engine.h"
#include "core/numbers.h"
#include "resources/texture_bank.h"

int32_t effectTextureSide(float requested, int driverMax) {
    int32_t limit = driverMax > 0 && driverMax < effectTextureMaxSide ? driverMax : effectTextureMaxSide;
    // NaN fails every comparison and lands on the smallest side.
    if (!(requested > static_cast<float>(effectTextureMinSide))) return effectTextureMinSide;
    if (requested >= static_cast<float>(limit)) return limit;
    int32_t side = effectTextureMinSide;
    while (static_cast<float>(side) < requested) side *= 2;
    return side < limit ? side : limit;
}

int32_t effectCopyCount(float requested) {
    if (!(requested > 0.0f)) return 0;
    if (requested >= static_cast<float>(effectMaxCopies)) return effectMaxCopies;
    return static_cast<int32_t>(requested);
}

int driverMaxTextureSize() {
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    return limit;
}

void applyBlurSettings(const CommandArgs& p, int32_t& textureSize, int32_t& numElems, int32_t& offset) {
    textureSize = effectTextureSide(p.f(0), driverMaxTextureSize());
    numElems = effectCopyCount(p.f(1));
    offset = p.i(2);
}

namespace {

// A zero-filled RGB buffer of width x height, sized in size_t; null when
// memory runs out.
unsigned char* zeroBuffer(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return nullptr;
    size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3u;
    return new (std::nothrow) unsigned char[bytes]();
}

}  // namespace

int32_t createSquareTarget(Engine& e, int32_t side) {
    unsigned char* pixels = zeroBuffer(side, side);
    if (!pixels) return 0;
    // Linear, without mipmaps or anisotropy, as a rebuilt render target is:
    // only level 0 is ever copied into, and anisotropic sampling of a
    // full-window quad costs a software rasteriser many times the copy.
    const int savedMode = e.filterMode;
    setTextureFilter(e, 1);
    int32_t slot = createBufferTexture(e, pixels, side, side, GL_CLAMP);
    setTextureFilter(e, savedMode);
    delete[] pixels;
    return slot;
}

bool fitSquareTarget(Engine& e, int32_t& slot) {
    if (slot <= 0 || slot >= textureSlotCapacity) return false;
    const TextureSlot& t = e.textures[slot];
    // Drawn straight into, a texture may be larger than the window.
    if (t.used && (e.framebufferObjects || (t.width <= e.windowWidth && t.height <= e.windowHeight)))
        return true;
    if (recreateRenderTarget(e, slot, false)) return true;
    releaseTarget(e, slot);
    return false;
}

int32_t createWindowTarget(Engine& e, GLint wrap) {
    int width = e.windowWidth, height = e.windowHeight;
    if (width <= 0 || height <= 0 || !fitTextureSize(&width) || !fitTextureSize(&height)) return 0;
    unsigned char* pixels = zeroBuffer(width, height);
    if (!pixels) return 0;
    const int savedMode = e.filterMode;
    const int16_t savedLimit = e.maxTextureSize;
    setTextureFilter(e, 1);
    e.maxTextureSize = clampToInt16(driverMaxTextureSize());
    int32_t slot = createBufferTexture(e, pixels, width, height, wrap);
    setTextureFilter(e, savedMode);
    e.maxTextureSize = savedLimit;
    delete[] pixels;
    return slot;
}

bool targetHoldsWindow(const Engine& e, int32_t slot) {
    if (slot <= 0 || slot >= textureSlotCapacity || !e.textures[slot].used) return false;
    return e.textures[slot].width >= e.windowWidth && e.textures[slot].height >= e.windowHeight;
}

bool targetInsideWindow(const Engine& e, int32_t slot) {
    if (slot <= 0 || slot >= textureSlotCapacity || !e.textures[slot].used) return false;
    if (e.framebufferObjects) return true;
    return e.textures[slot].width <= e.windowWidth && e.textures[slot].height <= e.windowHeight;
}

void releaseTarget(Engine& e, int32_t& slot) {
    if (slot >= 1 && slot < textureSlotCapacity) deleteTexture(e, slot);
    slot = 0;
}
