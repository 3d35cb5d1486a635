// Screenshots: "screenN.png" in the data folder, N the first number whose
// file does not exist yet, so no file is ever overwritten.
//
// On this platform the front buffer does not read back what was last shown,
// so a requested screenshot is taken from the back buffer of the next
// finished frame, just before its swap.
#pragma once
#include <cstdint>

struct Engine;

// Asks for one screenshot at the next frame end.
void requestScreenshot(Engine& e);
// Saves every requested screenshot from the current back buffer. Called at
// frame end before the swap.
void takePendingScreenshots(Engine& e);
// Saves the viewport's pixels of the back buffer, as far as the drawable
// holds them; false when no free name exists or the file cannot be written
// (nothing is left behind then).
bool saveScreenshot(Engine& e);

// Cuts w x h at the origin to the window's drawable: "scene size" may name
// more than the window holds, and what lies outside it is never drawn.
void clipToDrawable(const Engine& e, int& w, int& h);

// Reads the rectangle of the back buffer as bottom-up BGR rows, each padded
// to a multiple of 4 bytes: (3 * w + 3) & ~3 bytes a row.
void readBackBuffer(int x, int y, int w, int h, uint8_t* pixels);
