// The head-up display: the frame's triangle count and the frame rate, and
// the stereo settings while stereo is on, in white at the top left.
#pragma once

struct Engine;

// Draws the HUD lines in window pixels (y downward from the top left) with
// depth test, culling and depth writes off and blending and 2D texturing
// on; the GL state and both matrices are as they were afterwards.
void drawHud(Engine& e);
// The frame end's HUD pass: drawHud when `hud` is set.
void hudPass(Engine& e);
