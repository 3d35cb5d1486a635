// The frame pipeline: frame begin (clock, command drain, animation pass,
// pacing gate, pre-passes, clear), frame draw (camera and the two scene
// passes) and frame end (end passes, overlays, swap, statistics, pacing).
#pragma once
#include <cstdint>

struct Engine;

// True when a frame is to be rendered in this pass. `now` is the frame clock
// in milliseconds; frameBegin() samples the platform clock.
bool frameBeginAt(Engine& e, int32_t now);
bool frameBegin();
void frameDraw();
void frameEnd();

// A screenshot asked for in the pass that stopped the engine has no frame
// end to be taken at: this draws the frame once more, without a swap, and
// takes it. Called by the main loop when it ends.
void takeScreenshotsBeforeExit();

void drawScenePass(Engine& e);
void drawTransparentPass(Engine& e);
// Both passes, in that order: what start-up hands down as Engine::drawScene.
void drawScenePasses(Engine& e);

// Runs on every pass of the main loop, whether or not a frame follows.
void runAnimationPass(Engine& e);

// Frame statistics: frameCount += 1; when `clock` passes fpsTime + 1000,
// fps := frameCount - 1 and a new period starts.
void updateFrameStatistics(Engine& e);
// Moves frameDelay by 1 ms towards the delay that holds wantFps.
void adaptFrameDelay(Engine& e);
// True when the pacing gate holds this pass back.
bool pacingHoldsFrame(const Engine& e);
