// The message pump: SDL events turned into the Windows messages that the
// engine's window procedure handles, one at a time, with Windows virtual-key
// codes and the wheel delta of 120 per notch in the high word of wParam.
#include <SDL.h>

#include <algorithm>

#include "platform/platform.h"

namespace {

// Posted messages travel as SDL user events so that they keep their place
// among the window system's own events.
uint32_t postedEventType() {
    // The static local registers the type on the first call and returns the same number
    // afterwards. A fresh registration per call would give post and translate different types, and
    // posted messages would go unrecognised.
    static const uint32_t type = SDL_RegisterEvents(1);
    return type;
}

// Packs the message number into the event's code and wParam into data1, which is a number in
// pointer form and must not be dereferenced. translate unpacks both. lParam is not carried, so it
// arrives as 0.
void post(uint32_t message, uint64_t wParam) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    SDL_Event e{};
    e.type = postedEventType();
    e.user.code = static_cast<int32_t>(message);
    e.user.data1 = reinterpret_cast<void*>(static_cast<uintptr_t>(wParam));
    SDL_PushEvent(&e);
}

struct KeyMap {
    SDL_Keycode key;
    int32_t vk;
};

// Searched in order after the range tests in platformVirtualKey, so letters, digits, F keys and
// keypad digits need no rows. Left and right modifiers share one code.
const KeyMap keyTable[] = {
    {SDLK_BACKSPACE, VK_BACK},
    {SDLK_TAB, VK_TAB},
    {SDLK_RETURN, VK_RETURN},
    {SDLK_KP_ENTER, VK_RETURN},
    {SDLK_LSHIFT, VK_SHIFT},
    {SDLK_RSHIFT, VK_SHIFT},
    {SDLK_LCTRL, VK_CONTROL},
    {SDLK_RCTRL, VK_CONTROL},
    {SDLK_LALT, VK_MENU},
    {SDLK_RALT, VK_MENU},
    {SDLK_PAUSE, VK_PAUSE},
    {SDLK_CAPSLOCK, VK_CAPITAL},
    {SDLK_ESCAPE, VK_ESCAPE},
    {SDLK_SPACE, VK_SPACE},
    {SDLK_PAGEUP, VK_PRIOR},
    {SDLK_PAGEDOWN, VK_NEXT},
    {SDLK_END, VK_END},
    {SDLK_HOME, VK_HOME},
    {SDLK_LEFT, VK_LEFT},
    {SDLK_UP, VK_UP},
    {SDLK_RIGHT, VK_RIGHT},
    {SDLK_DOWN, VK_DOWN},
    {SDLK_PRINTSCREEN, VK_SNAPSHOT},
    {SDLK_INSERT, VK_INSERT},
    {SDLK_DELETE, VK_DELETE},
    {SDLK_KP_MULTIPLY, VK_MULTIPLY},
    {SDLK_KP_PLUS, VK_ADD},
    {SDLK_KP_MINUS, VK_SUBTRACT},
    {SDLK_KP_PERIOD, VK_DECIMAL},
    {SDLK_KP_DIVIDE, VK_DIVIDE},
    {SDLK_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDLK_SCROLLLOCK, VK_SCROLL},
    {SDLK_SEMICOLON, VK_OEM_1},
    {SDLK_EQUALS, VK_OEM_PLUS},
    {SDLK_COMMA, VK_OEM_COMMA},
    {SDLK_MINUS, VK_OEM_MINUS},
    {SDLK_PERIOD, VK_OEM_PERIOD},
    {SDLK_SLASH, VK_OEM_2},
    {SDLK_BACKQUOTE, VK_OEM_3},
    {SDLK_LEFTBRACKET, VK_OEM_4},
    {SDLK_BACKSLASH, VK_OEM_5},
    {SDLK_RIGHTBRACKET, VK_OEM_6},
    {SDLK_QUOTE, VK_OEM_7},
    {SDLK_LESS, VK_OEM_102},
    {SDLK_CLEAR, VK_CLEAR},
    {SDLK_KP_CLEAR, VK_CLEAR},
    {SDLK_KP_COMMA, VK_SEPARATOR},
    {SDLK_SELECT, VK_SELECT},
    {SDLK_EXECUTE, VK_EXECUTE},
    {SDLK_HELP, VK_HELP},
    {SDLK_LGUI, VK_LWIN},
    {SDLK_RGUI, VK_RWIN},
    {SDLK_APPLICATION, VK_APPS},
    {SDLK_SLEEP, VK_SLEEP},
    {SDLK_AC_BACK, VK_BROWSER_BACK},
    {SDLK_AC_FORWARD, VK_BROWSER_FORWARD},
    {SDLK_AC_REFRESH, VK_BROWSER_REFRESH},
    {SDLK_AC_STOP, VK_BROWSER_STOP},
    {SDLK_AC_SEARCH, VK_BROWSER_SEARCH},
    {SDLK_AC_HOME, VK_BROWSER_HOME},
    {SDLK_MUTE, VK_VOLUME_MUTE},
    {SDLK_VOLUMEDOWN, VK_VOLUME_DOWN},
    {SDLK_VOLUMEUP, VK_VOLUME_UP},
    {SDLK_AUDIONEXT, VK_MEDIA_NEXT_TRACK},
    {SDLK_AUDIOPREV, VK_MEDIA_PREV_TRACK},
    {SDLK_AUDIOSTOP, VK_MEDIA_STOP},
    {SDLK_AUDIOPLAY, VK_MEDIA_PLAY_PAUSE},
    {SDLK_MAIL, VK_LAUNCH_MAIL},
};

}  // namespace

// Returns 0 for a key without a code, which makes translate drop the event. Runs that are
// contiguous in both numberings are computed: SDLK_c gives 'A' + 2 = 0x43.
int32_t platformVirtualKey(int32_t k) {
    if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
    // SDL numbers F1 to F12 and F13 to F24 as two separate runs, hence two tests; F5 gives 0x70 +
    // 4 = 0x74.
    if (k >= SDLK_F1 && k <= SDLK_F12) return VK_F1 + (k - SDLK_F1);
    if (k >= SDLK_F13 && k <= SDLK_F24) return VK_F13 + (k - SDLK_F13);
    // SDL places keypad 0 after keypad 9, so 0 needs its own test. Keypad 3 gives 0x60 + 1 + 2 =
    // 0x63.
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return VK_NUMPAD0 + 1 + (k - SDLK_KP_1);
    if (k == SDLK_KP_0) return VK_NUMPAD0;
    for (const KeyMap& m : keyTable)
        if (m.key == k) return m.vk;
    return 0;
}

namespace {

// The bits cannot be copied straight across: SDL's right button mask is 4, where the Windows flag
// is 2.
uint64_t buttonState(uint32_t sdlState) {
    uint64_t w = 0;
    if (sdlState & SDL_BUTTON_LMASK) w |= 0x0001;  // MK_LBUTTON
    if (sdlState & SDL_BUTTON_RMASK) w |= 0x0002;  // MK_RBUTTON
    return w;
}

// Turns one SDL event into a message; false for events the engine ignores.
bool translate(const SDL_Event& e, PlatformMessage* out) {
    *out = PlatformMessage{};
    switch (e.type) {
        case SDL_QUIT:
            out->message = WM_CLOSE;
            return true;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                out->message = WM_CLOSE;
                return true;
            }
            // Width goes in the low word and height in the high word: 800 by 600 gives 0x02580320.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                out->message = WM_SIZE;
                out->lParam = makeLParam(e.window.data1, e.window.data2);
                return true;
            }
            return false;
        case SDL_KEYDOWN: {
            int32_t vk = platformVirtualKey(e.key.keysym.sym);
            if (vk == 0) return false;
            out->message = WM_KEYDOWN;
            out->wParam = static_cast<uint64_t>(vk);
            // Bit 30 says the key was already down, so a handler can tell auto-repeat (0x40000001)
            // from a first press (1).
            out->lParam = e.key.repeat ? (int64_t{1} << 30) | 1 : 1;
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            if (e.button.button == SDL_BUTTON_LEFT)
                out->message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            else if (e.button.button == SDL_BUTTON_RIGHT)
                out->message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            else
                return false;
            // A button event has no mask of the held buttons, unlike a motion event, so SDL is
            // asked for its current state.
            out->wParam = buttonState(SDL_GetMouseState(nullptr, nullptr));
            out->lParam = makeLParam(e.button.x, e.button.y);
            return true;
        }
        case SDL_MOUSEMOTION:
            out->message = WM_MOUSEMOVE;
            out->wParam = buttonState(e.motion.state);
            out->lParam = makeLParam(e.motion.x, e.motion.y);
            return true;
        case SDL_MOUSEWHEEL: {
            int notches = e.wheel.y;
            // A flipped wheel reports reversed values; negating them restores the usual sign,
            // positive being away from the user.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            // Purely horizontal scrolling has y = 0 and produces no message.
            if (notches == 0) return false;
            // The delta must fit a signed 16-bit word: 274 notches make 32880, which would
            // otherwise wrap to a negative value.
            int delta = std::clamp(notches * 120, -32768, 32767);
            out->message = WM_MOUSEWHEEL;
            // Going through uint16_t stops a negative delta from sign-extending over the upper
            // bits: -120 becomes 0xFF88, then 0xFF880000, and highWord reads back -120.
            out->wParam = static_cast<uint64_t>(static_cast<uint16_t>(delta)) << 16;
            int x = 0, y = 0;
            // Windows gives wheel messages screen coordinates, while the other mouse messages use
            // window ones.
            SDL_GetGlobalMouseState(&x, &y);
            out->lParam = makeLParam(x, y);
            return true;
        }
        default:
            // The posted type is known only at run time, so it cannot be a case label.
            if (e.type == postedEventType()) {
                out->message = static_cast<uint32_t>(e.user.code);
                out->wParam = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(e.user.data1));
                return true;
            }
            return false;
    }
}

}  // namespace

// Skips ignored events until one translates, so false means the queue ran empty or video is not
// initialised. translate clears *out for each event it examines, so its old contents may be gone
// even on false.
bool platformPeekMessage(PlatformMessage* out) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    SDL_Event e;
    while (SDL_PollEvent(&e))
        if (translate(e, out)) return true;
    return false;
}

void platformPostClose() { post(WM_CLOSE, 0); }

// The cast through uint32_t keeps a negative code to 32 bits: -1 travels as 0xFFFFFFFF.
void platformPostQuit(int exitCode) { post(WM_QUIT, static_cast<uint64_t>(static_cast<uint32_t>(exitCode))); }
