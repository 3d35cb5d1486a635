// Window-system keys become the Windows virtual-key codes that the engine's
// key bindings and "keystate" use.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

TEST(VirtualKeys, KeysMapToTheirWindowsCodes) {
    struct Case {
        SDL_Keycode key;
        int32_t vk;
    } cases[] = {
        {SDLK_a, 'A'},
        {SDLK_9, '9'},
        {SDLK_F1, VK_F1},
        {SDLK_F12, VK_F1 + 11},
        {SDLK_F13, VK_F13},
        {SDLK_F24, 0x87},
        {SDLK_KP_0, VK_NUMPAD0},
        {SDLK_KP_9, VK_NUMPAD0 + 9},
        {SDLK_KP_ENTER, VK_RETURN},
        {SDLK_KP_COMMA, VK_SEPARATOR},
        {SDLK_KP_CLEAR, VK_CLEAR},
        {SDLK_SEMICOLON, VK_OEM_1},
        {SDLK_QUOTE, VK_OEM_7},
        {SDLK_LESS, VK_OEM_102},
        {SDLK_LGUI, VK_LWIN},
        {SDLK_APPLICATION, VK_APPS},
        {SDLK_VOLUMEUP, VK_VOLUME_UP},
        {SDLK_AUDIOPLAY, VK_MEDIA_PLAY_PAUSE},
        {SDLK_KP_EQUALS, 0},  // Windows has no code of its own for it
        {SDLK_AC_BOOKMARKS, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(platformVirtualKey(c.key), c.vk) << SDL_GetKeyName(c.key);
}

}  // namespace
