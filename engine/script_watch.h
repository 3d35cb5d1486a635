// Live reload of the script (the --watch option): the main loop watches
// "script.txt" in the data folder and, once a change has been followed by
// 100 ms of quiet, reads and parses the new text on the main thread.
//
// A text that parses replaces the scene: the old script thread is stopped
// and joined, every element is removed as "cleanup" removes them,
// the camera, clear colour, fog, projection and fade go back to their
// start-up values, the programs no object holds any more are deleted, the
// font is read again (cleanup frees it) and the new script starts. Textures
// and models loaded before stay in the bank and in the model cache; the new
// script's loads of the same names reuse them, and one second (engine
// clock) after the reload whatever it has not loaded again is released.
//
// A text that does not parse leaves the running scene alone; its messages,
// printed as always, are also drawn in red at the top left of the window
// until the next successful reload. So is an unrecognised command that
// stops a script. A missing or empty file is not a reload: editors pass
// through both while saving.
#pragma once
#include <cstdint>

#include "platform/platform.h"

struct Engine;
struct ParsedScript;

// Quiet time after the last change before the file is read.
constexpr uint32_t reloadQuietMilliseconds = 100;
// Engine milliseconds after a reload before what it did not reuse is released.
constexpr int32_t reuseWindowMilliseconds = 1000;

struct ScriptWatch {
    PlatformFileWatch* watch = nullptr;
    bool changePending = false;  // a change waits for the quiet time
    uint32_t lastChange = 0;     // platform ticks of the last change seen
    uint32_t lastPoll = 0;
    int32_t releaseAt = 0;      // engine clock of the release after a reload; 0: none due
    int32_t reloads = 0;        // successful reloads
    int32_t refusedTexts = 0;   // saved texts that did not parse
    char errorText[2048] = {};  // what the window shows; "" when nothing
};

// Under the --watch option: starts watching and keeping models. Prints a
// line to standard error and carries on without watching when the folder
// cannot be watched.
void startScriptWatch(Engine& e);
void stopScriptWatch(Engine& e);

// Main loop, every pass: notes changes, reloads after the quiet time,
// shows a stopped script's unrecognised command and releases what a reload
// did not reuse once its time has come. Does nothing without a watch.
void pollScriptWatch(Engine& e);

// Reads script.txt and reloads it now. False when the file is missing or
// empty (nothing happens) or does not parse (the error text is set).
bool reloadScriptFile(Engine& e);
// Replaces the scene by one running `script` (parsed without errors; the
// runner takes it over).
void reloadScene(Engine& e, ParsedScript* script);

// The overlay pass: the error text in red at the top left, when there is one.
void drawScriptErrors(Engine& e);
