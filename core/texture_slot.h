// One entry of the engine's texture table: the OpenGL texture and what was
// uploaded into it. Slot numbers are the texture handles every element keeps.
#pragma once
#include <cstdint>

constexpr int textureSlotCapacity = 255;

struct TextureSlot {
    uint32_t glId = 0;       // OpenGL texture name; 0 when none
    char name[255] = {};     // name it was loaded or created under
    uint8_t components = 0;  // bytes per pixel uploaded: 1, 3 or 4
    bool used = false;       // the slot holds a texture
    int16_t height = 0;      // level-0 size in pixels
    int16_t width = 0;
    // Kept from the script before a reload and not asked for since.
    bool unclaimed = false;
};
