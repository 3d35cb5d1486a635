// The scene-wide commands of the script (category 0): projection, fog and
// background, fade, screenshots, frame-rate target, camera and orbit, input
// switches, texture filter and swap, cube map and shader programs.
#pragma once
#include <cstdint>

struct KeywordList;
struct Engine;
struct Command;

// Runs a scene command. The first argument arrives in `index`, the next ones
// in `args`. Returns 0 when handled (out := 0), 1 when the name holds no
// scene keyword.
int runSceneCommand(Engine& e, const Command& c, int32_t& out);
// The keywords runSceneCommand matches, in test order (for checking scripts).
KeywordList sceneCommandKeywords();

// drawMode := mode, copied into every object.
void setDrawMode(Engine& e, int32_t mode);
