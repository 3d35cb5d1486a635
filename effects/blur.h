// cBlur: the single frame-feedback blur. Every duration-th frame end copies
// the finished picture into a texture; every frame begin draws it back,
// tinted by `color` and scaled by `scale` about the centre, as the
// background of the new frame. Moving content leaves trails that fade by
// the tint at each generation.
#pragma once
#include <cstdint>

struct KeywordList;
struct Engine;
struct Command;

struct cBlur {
    Engine* engine = nullptr;
    int32_t duration = 0;                       // capture interval in frames; 0 and 1 capture every frame
    int32_t frameCounter = 0;                   // frames since the last capture
    float scale[2] = {1.0f, 1.0f};              // half extents of the drawn-back quad, device units
    float color[4] = {0.5f, 0.5f, 0.5f, 1.0f};  // tint of the drawn-back picture
    bool active = false;
    int32_t texture = 0;  // the captured picture; 0: none yet
};

// Creates the blur, inactive, without a texture. 1, or 0 when one exists or
// memory runs out.
int createBlur(Engine& e);
// Switches it off, deletes its texture (if it made one), frees it.
void deleteBlur(Engine& e);
// Runs a blur command ("active", "color", "duration", "scale"). 0 when
// handled (out := 0), 1 for any other name.
int runBlurCommand(Engine& e, cBlur& blur, const Command& c, int32_t& out);
// The keywords runBlurCommand matches, in test order (for checking scripts).
KeywordList blurCommandKeywords();

// Frame hooks; each returns at once without an active blur. The pre-pass
// runs at frame begin after the clear; the end pass after the glow's and
// the bloom's.
void blurPrePass(Engine& e);
void blurEndPass(Engine& e);
