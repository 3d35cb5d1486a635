// The full-screen fade: a coloured quad over the frame whose alpha moves by
// a fixed step at most every 10 ms of frame clock until it leaves (0, 1).
#pragma once

struct Engine;

// Starts a fade with colour (r, g, b), start alpha a and step per step; when
// a fade is running the arguments are ignored and it is drawn and advanced.
void fadeCommand(Engine& e, float r, float g, float b, float a, float step);
// Draws the overlay with the current alpha, then advances it when a step is
// due (first step at once, later ones more than 20 ms apart).
void drawFade(Engine& e);
// Advances the fade's alpha on the frame clock; ends it outside (0, 1).
void advanceFade(Engine& e);
