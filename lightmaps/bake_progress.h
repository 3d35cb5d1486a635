// Progress of a bake, which blocks the frame for its whole length: the
// sample total is known before the first render; at most every half second
// the debugger output gets "bake: done / total samples" with the seconds
// elapsed, the same line is offered to the window, and the window's
// messages are drained so the desktop does not take the program for hung.
//
// The interval is kept on the wall clock in every mode: a fixed step's
// virtual clock does not move while a bake blocks the frame.
//
// A close of the window, the quit key or a termination signal during a
// bake (or pending when it starts) breaks it off: the bake stops sampling,
// and once it has ended the close is posted again so the program ends as it
// would have. Other input during a bake is dropped.
#pragma once
#include <cstdint>

struct Engine;

struct BakeProgress {
    int64_t done = 0;
    int64_t total = 0;
    uint32_t started = 0;     // wall-clock ticks at the start
    uint32_t lastReport = 0;  // wall-clock ticks of the last report
    bool cancelled = false;   // a close or the quit key arrived
};

// Milliseconds between two reports.
constexpr uint32_t bakeReportInterval = 500;

void beginBakeProgress(Engine& e, BakeProgress& p, int64_t total);
// Counts one sample; reports and drains the window's messages when the
// interval has passed. False once the bake is to stop.
bool advanceBakeProgress(Engine& e, BakeProgress& p);
// The last report; posts the close again when the bake was broken off.
void endBakeProgress(Engine& e, BakeProgress& p);
// Shows the progress line on the window between samples: the window
// cleared, the line at the top left (nothing without a font), then swapped.
void showBakeProgress(Engine& e, const char* line);
