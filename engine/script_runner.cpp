// The script runner; see script_runner.h.
#include "engine/script_runner.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/data_files.h"
#include "core/debug_message.h"
#include "core/engine.h"
#include "core/lockstep.h"
#include "dispatch/registry.h"
#include "engine/script_messages.h"
#include "platform/platform.h"
#include "script/command_ring.h"
#include "script/interpreter.h"
#include "script/parser.h"

// One started script. Never freed: its thread may outlive every runner.
struct ScriptRun {
    ParsedScript* script;
    ScriptMachine* machine;
    uint32_t generation;  // the ring generation the thread may use
    std::atomic<bool> done{false};
    std::atomic<bool> slept{false};  // the script has reached its first sleep
    ScriptRun* older;                // every run stays reachable from allRuns
};

namespace {
std::atomic<bool> exitRequested{false};
ScriptRun* allRuns = nullptr;  // main thread only

bool sendThroughRing(void* context, const Command& command, bool wait, int32_t* result) {
    auto* run = static_cast<ScriptRun*>(context);
    return pushCommand(command, wait, run->generation, result, sendingLine(*run->machine)) ==
           PushResult::done;
}

// "print": one line of standard output.
void printFromScript(void*, const char* text) {
    std::printf("%s\n", text);
    std::fflush(stdout);
}

void sleepScript(void* context, int32_t milliseconds) {
    static_cast<ScriptRun*>(context)->slept.store(true, std::memory_order_release);
    if (lockstepEnabled())
        lockstepSleep(static_cast<ScriptRun*>(context)->generation, milliseconds);
    else
        platformSleep(static_cast<uint32_t>(milliseconds));
}

// A thread whose ring was reset for a newer runner stops at its next loop pass.
bool ringStillOurs(void* context) {
    auto* run = static_cast<ScriptRun*>(context);
    return commandRing.generation.load(std::memory_order_relaxed) == run->generation;
}

void scriptThread(void* argument) {
    auto* run = static_cast<ScriptRun*>(argument);
    ScriptHooks hooks;
    hooks.context = run;
    hooks.send = sendThroughRing;
    hooks.sleep = sleepScript;
    hooks.keepRunning = ringStillOurs;
    hooks.print = printFromScript;
    RunEnd end = runScript(*run->machine, hooks);
    bool exiting = end == RunEnd::exited && ringStillOurs(run);
    if (exiting) exitRequested.store(true, std::memory_order_release);
    run->done.store(true, std::memory_order_release);
    lockstepEndScript(run->generation);
    // The main loop ends the process; this thread must not run on meanwhile.
    while (exiting) platformSleep(1000);
}
}  // namespace

ScriptRunner* startScriptRunner(Engine& e) {
    char path[pathCapacity];
    FILE* file =
        findDataFile(e.dataFolder, "script.txt", path, sizeof path) ? std::fopen(path, "r") : nullptr;
    ParsedScript* script = nullptr;
    if (file) {
        ScriptSource source;
        source.file = file;
        script = parseScript(source);
        std::fclose(file);
    }
    return startParsedScript(e, script);
}

ScriptRunner* startParsedScript(Engine& e, ParsedScript* script) {
    removeScriptRunner(e);
    auto* runner = new ScriptRunner;
    e.scriptRunner = runner;
    runner->engine = &e;
    runner->active = false;
    uint32_t generation = resetRing();
    runner->drainInterval = 10;
    auto seed = e.options.hasSeed ? e.options.seed : static_cast<uint32_t>(std::time(nullptr));
    lockstepBeginScript(0);
    runner->nextDrain = static_cast<int32_t>(static_cast<int64_t>(e.clock) + runner->drainInterval);
    runner->thread = false;
    e.scriptFailed = script && (script->errors != 0 || !script->root);
    if (!script || script->errors != 0 || !script->root) {
        delete script;
        return runner;
    }

    auto* run = new ScriptRun{script, createMachine(*script), generation, {}, {}, allRuns};
    seedRandom(*run->machine, seed);
    allRuns = run;
    runner->run = run;
    lockstepBeginScript(generation);
    if (!platformStartThread(scriptThread, run, scriptThreadStackSize)) {
        lockstepBeginScript(0);
        debugMessage("script error\nthe script thread could not be started");
        return runner;
    }
    runner->thread = true;
    runner->active = true;
    return runner;
}

bool drainCommands(ScriptRunner& runner, CommandDispatcher dispatch) {
    if (!runner.active) return false;
    Engine& e = *runner.engine;
    if (e.clock < runner.nextDrain) return false;
    runner.nextDrain = static_cast<int32_t>(static_cast<int64_t>(e.clock) + runner.drainInterval);
    CommandRing& ring = commandRing;
    const ScriptRunner* self = &runner;
    const int32_t drainedBefore = e.commandsDrained;
    for (;;) {
        // A screenshot shows the scene as it stood when "save" ran: the rest
        // of the ring waits until the frame it asked for has been taken.
        if (e.screenshotsPending > 0) break;
        Command& slot = ring.slots[ring.readIndex];
        if (slot.category.load(std::memory_order_acquire) == CATEGORY_FREE) break;
        int32_t out = 0;
        if (dispatch(e, slot, out) != 0) {
            runner.active = false;
            static_assert(sizeof runner.failedCommand >= sizeof slot.name, "room for a command name");
            std::memcpy(runner.failedCommand, slot.name, sizeof slot.name);
            std::printf("script error\nunrecognized command: <%s>\n", slot.name);
            describeRefusedCommand(slot, ring.lines[ring.readIndex], e.dataFolder, runner.failedWhy,
                                   sizeof runner.failedWhy);
            std::printf("%s\n", runner.failedWhy);
            std::fflush(stdout);
            e.scriptFailed = true;
            return false;
        }
        // The command may have removed (and freed) this runner: from here on
        // only the ring is touched until that is known.
        bool removed = e.scriptRunner != self;
        ++e.commandsDrained;
        slot.index = static_cast<float>(out);
        slot.category.store(CATEGORY_FREE, std::memory_order_release);
        ring.readIndex = ring.readIndex + 1 == ringCapacity ? 0 : ring.readIndex + 1;
        if (removed) break;
    }
    if (e.commandsDrained != drainedBefore) lockstepDrained();
    return true;
}

bool scriptExitRequested() { return exitRequested.load(std::memory_order_acquire); }

void endProcessIfScriptExited() {
    if (scriptExitRequested()) std::exit(0);
}

bool scriptRunDone(const ScriptRun* run) { return run && run->done.load(std::memory_order_acquire); }

bool scriptHasWaited(const Engine& e) {
    const ScriptRunner* runner = e.scriptRunner;
    if (!runner || !runner->active || !runner->run) return true;
    const ScriptRun* run = runner->run;
    return run->slept.load(std::memory_order_acquire) || run->done.load(std::memory_order_acquire);
}
