// cBloom: the single bloom. Bright parts of the picture glow: a combine
// pass keeps twice what lies above a threshold colour, the shared blur
// spreads it, and the result is added over the finished frame.
//
// Normal mode renders the scene a second time at frame begin into the small
// square texture and adds it at frame end, in the same frame. Full-screen
// mode copies the finished frame into a window-sized texture at frame end,
// adds the blur of the previous frame and, after the swap, brightens and
// blurs the copy for the next frame: one render, one frame of lag.
#pragma once
#include <cstdint>

struct KeywordList;
struct Engine;
struct Command;

struct cBloom {
    Engine* engine = nullptr;
    int32_t textureSize = 512;                  // side of blurTexture when it is made
    float color[4] = {0.5f, 0.5f, 0.5f, 1.0f};  // threshold taken off in the bright pass
    int32_t numElems = 4;                       // copies per blur direction, 0..64
    int32_t offset = 2;                         // copy spacing: offset / 2 texels
    float copyAlpha = 0.3f;                     // alpha of each copy
    bool active = false;
    bool fullscreen = false;
    int32_t blurTexture = 0;  // square texture of the blurred bright picture; 0: none yet
    // Full-screen mode: the finished frame, copied whole (window-sized) or,
    // where the window can be shrunk (core/framebuffer.h), scaled to
    // blurTexture's size; 0: none yet.
    int32_t screenTexture = 0;
    // What the last end pass left in screenTexture for the step after the swap.
    enum Capture : int8_t { CAPTURE_NONE, CAPTURE_WHOLE, CAPTURE_SHRUNK, CAPTURE_SHRUNK_WITHOUT_GLOW };
    Capture capture = CAPTURE_NONE;
};

// Creates the bloom, inactive. 1, or 0 (nothing changed) when one exists or
// memory runs out.
int createBloom(Engine& e);
// Switches it off, deletes its textures, frees it; nothing without one.
void deleteBloom(Engine& e);
// Runs a bloom command ("active", "color", "fullscreen", "settings",
// "numelems", "offset"). 0 when handled (out := 0), 1 for any other name.
int runBloomCommand(Engine& e, cBloom& bloom, const Command& c, int32_t& out);
// The keywords runBloomCommand matches, in test order (for checking scripts).
KeywordList bloomCommandKeywords();

// Whether this frame's bloom end pass adds the glow's picture together with
// its own in one quad over the frame, so that the glow's end pass draws
// nothing: in normal mode once the blur texture exists, in full-screen mode
// when the frame is shrunk rather than copied whole (the step after the
// swap then adds the glow to the shrunk frame, as if it had been there).
bool bloomAddsGlow(const Engine& e);

// Frame hooks; each returns at once without an active bloom. The pre-pass
// runs at frame begin before the clear, in normal mode only; the end pass at
// frame end (the variant of the mode); the post-swap step after the swap,
// in full-screen mode only.
void bloomPrePass(Engine& e);
void bloomEndPass(Engine& e);
void bloomPostSwap(Engine& e);
