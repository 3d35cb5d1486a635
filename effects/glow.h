// cGlow: the single glow. Light-mapped surfaces glow: at frame begin the
// objects are drawn once more with their light maps only into a small
// square texture, which the shared blur spreads; at frame end the texture is
// added over the frame. There is no threshold: what the light maps show
// glows, and objects without one draw black and hide what lies behind.
#pragma once
#include <cstdint>

struct KeywordList;
struct Engine;
struct Command;

struct cGlow {
    Engine* engine = nullptr;
    int32_t texture = 0;                        // the blurred glow picture; 0: none yet
    float color[4] = {1.0f, 1.0f, 1.0f, 0.3f};  // only the alpha counts: each copy's alpha
    bool active = false;
    int32_t textureSize = 512;  // side of the texture when it is made
    int32_t numElems = 4;       // copies per blur direction, 0..64
    int32_t offset = 2;         // copy spacing: offset / 2 texels
};

// Creates the glow, inactive. 1, or 0 when one exists or memory runs out.
int createGlow(Engine& e);
// Switches it off, deletes its texture, frees it; nothing without one.
void deleteGlow(Engine& e);
// Runs a glow command ("active", "color", "settings", "numelems",
// "offset"). 0 when handled (out := 0), 1 for any other name.
int runGlowCommand(Engine& e, cGlow& glow, const Command& c, int32_t& out);
// The keywords runGlowCommand matches, in test order (for checking scripts).
KeywordList glowCommandKeywords();

// The glow's picture to add over this frame: the slot of its texture when
// the glow is active and has one, else 0.
int32_t glowPicture(const Engine& e);

// Frame hooks; each returns at once without an active glow. The pre-pass
// runs at frame begin before the bloom's and the clear; the end pass first
// of the frame end's effects.
void glowPrePass(Engine& e);
void glowEndPass(Engine& e);
