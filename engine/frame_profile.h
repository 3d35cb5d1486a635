// The per-pass profiler: the time each row of the pass table took in this
// frame, its mean over the last second and, over the whole run, its mean and
// 95th percentile. Debug overlay 5 shows the frame's table; --profile prints
// the run's table at exit.
//
// Only the outermost pass is timed: the scene passes a texture view, an
// effect pre-pass or the second eye runs inside a pass count to that pass or
// to their own rows, never twice, so the rows add up to the frame's time. A
// timed pass ends with glFinish, so its time holds the GL work it queued
// (a software rasteriser draws at flushes, not at the calls); profiling
// slows the frame a little for that. With GL_ARB_timer_query the GL time of
// each pass is measured too.
#pragma once
#include <GL/gl.h>

#include <cstdint>
#include <cstdio>

struct Engine;
struct FramePass;

constexpr int profileRowCapacity = 40;
// The debug view that shows the profile.
constexpr int32_t profileOverlayView = 5;
// Frames remembered for the last second's mean.
constexpr int profileRecentFrames = 256;
// Frames of the run kept for the percentile; later frames count to the
// mean only.
constexpr int profileRunFrames = 20000;

struct FrameProfile {
    const FramePass* rows = nullptr;  // the pass table the rows follow
    int32_t rowCount = 0;
    int32_t depth = 0;        // passes running now, nested
    int64_t passStartNs = 0;  // of the outermost pass running
    int64_t frameStartNs = 0;
    bool inFrame = false;
    // This frame, in ms.
    double frameMs = 0;
    double cpuMs[profileRowCapacity] = {};
    double gpuMs[profileRowCapacity] = {};  // -1: not measured
    // The last frames: clock and times, a ring.
    int32_t recentClock[profileRecentFrames] = {};
    float recentCpu[profileRecentFrames][profileRowCapacity] = {};
    float recentFrame[profileRecentFrames] = {};
    int32_t recentNext = 0, recentCount = 0;
    // The run.
    int64_t runFrames = 0;
    double runCpuSum[profileRowCapacity] = {};
    double runFrameSum = 0;
    float* runCpu = nullptr;  // profileRunFrames x (rowCount + 1), the frame's time last
    // The last finished frame, as the overlay shows it.
    double lastFrameMs = 0;
    double lastCpuMs[profileRowCapacity] = {};
    double lastGpuMs[profileRowCapacity] = {};
    // The timer queries (frame_profile.cpp); null without GPU times.
    void* gpuQueries = nullptr;
};

// Makes the profile for the engine's pass table (with GPU times when the
// engine's timerQueries switch is on); null when memory runs out. The
// engine keeps it in `profile` and frees it with deleteFrameProfile.
FrameProfile* createFrameProfile(Engine& e);
void deleteFrameProfile(Engine& e);

// Starts profiling when overlay 5 is shown or --profile was given and no
// profile exists yet; returns whether the engine is profiling.
bool profileWanted(Engine& e);

// The frame's bounds: begin before its first pass, end after its last.
void profileFrameBegin(FrameProfile& p);
void profileFrameEnd(FrameProfile& p, int32_t clock);
// Runs `pass` of the table at `row` under the profile's clock.
void profilePass(Engine& e, FrameProfile& p, int32_t row, const FramePass& pass);

// The mean of `row` over the frames of the last second before `clock`, ms;
// row == rowCount gives the frame's time.
double profileRecentMean(const FrameProfile& p, int32_t row, int32_t clock);
// The run's mean and 95th percentile of `row` (rowCount: the frame), ms.
double profileRunMean(const FrameProfile& p, int32_t row);
double profileRunPercentile95(const FrameProfile& p, int32_t row);

// Debug overlay 5: the table of this frame, one line per row.
void drawProfileOverlay(Engine& e);
// The run's table: one line per row with its name, mean and 95th
// percentile in ms, then the frame's.
void printProfile(const FrameProfile& p, FILE* out);
// At exit under --profile: prints the run's table on standard output.
void printProfileAtExit(Engine& e);
