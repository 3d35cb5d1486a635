// Texture table management.
#include "resources/texture_bank.h"

#include <GL/gl.h>

#include "engine/engine.h"

void deleteTexture(Engine& e, int slot) {
    if (slot < 0 || slot >= textureSlotCapacity) return;
    TextureSlot& t = e.textures[slot];
    if (t.glId != 0 && t.used) glDeleteTextures(1, &t.glId);
    t = TextureSlot{};
}

void deleteAllTextures(Engine& e) {
    for (int i = 0; i < textureSlotCapacity; ++i) deleteTexture(e, i);
}
