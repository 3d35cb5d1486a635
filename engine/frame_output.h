// What a run gives out per frame besides the window: the frame as a PNG in
// the record folder and a line with the hash of its pixels on standard
// output. Both read the finished frame from the back buffer just before
// the swap, where screenshots are taken, so they show what a screenshot of
// that frame shows.
#pragma once
#include <cstddef>
#include <cstdint>

struct Engine;

// Records and hashes the finished frame as the run's options ask; nothing
// when neither is asked for. `frame` counts from 1.
void outputFrame(Engine& e, int64_t frame);

// 64-bit FNV-1a of the bytes.
uint64_t hashPixels(const uint8_t* bytes, size_t count);
