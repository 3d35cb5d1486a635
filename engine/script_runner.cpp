// The script runner; see script_runner.h.
#include "engine/script_runner.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "core/data_files.h"
#include "core/debug_message.h"
#include "core/engine.h"
#include "core/lockstep.h"
#include "dispatch/registry.h"
#include "engine/frame_profile.h"
#include "engine/script_messages.h"
#include "platform/platform.h"
#include "script/command_ring.h"
#include "script/interpreter.h"
#include "script/parser.h"

// One started script: what its thread touches besides the ring. Freed by
// the main thread once the thread has been joined.
struct ScriptRun {
    ParsedScript* script = nullptr;
    ScriptMachine* machine = nullptr;
    uint32_t ticket = 0;  // lock-step ticket
    PlatformThread* thread = nullptr;
    std::atomic<bool> stop{false};  // set by the main thread: end as soon as possible
    std::atomic<bool> done{false};  // the script came to an end
    // The script has slept, found the ring full or looped before sending
    // anything: what it has set up so far is the scene (see scriptHasWaited).
    std::atomic<bool> waited{false};
    // Sleeps wait on `woken` for the stop flag, set under `mutex`.
    std::mutex mutex;
    std::condition_variable woken;
    ScriptRun* nextRetired = nullptr;  // main thread only
};

namespace {
std::atomic<bool> exitRequested{false};
// Main thread only: runs of removed runners whose threads are not yet joined,
// the current run, and the last ticket given.
ScriptRun* retiredRuns = nullptr;
ScriptRun* currentRun = nullptr;
uint32_t lastTicket = 0;

bool stopAsked(const ScriptRun& run) { return run.stop.load(std::memory_order_acquire); }

bool sendThroughRing(void* context, const Command& command, bool wait, int32_t* result) {
    auto* run = static_cast<ScriptRun*>(context);
    RingProducer producer;
    producer.stop = &run->stop;
    producer.ticket = run->ticket;
    if (ringFull()) run->waited.store(true, std::memory_order_release);
    return pushCommand(command, wait, producer, result, sendingLine(*run->machine)) == PushResult::done;
}

// "print": one line of standard output.
void printFromScript(void*, const char* text) {
    std::printf("%s\n", text);
    std::fflush(stdout);
}

// Sleeps until the time is up or the thread is asked to stop.
void sleepScript(void* context, int32_t milliseconds) {
    auto* run = static_cast<ScriptRun*>(context);
    run->waited.store(true, std::memory_order_release);
    if (stopAsked(*run)) return;
    if (lockstepEnabled()) {
        lockstepSleep(run->ticket, milliseconds);
        return;
    }
    std::unique_lock<std::mutex> hold(run->mutex);
    run->woken.wait_for(hold, std::chrono::milliseconds(milliseconds), [run] { return stopAsked(*run); });
}

// Asked on loop back-edges. A loop reached before the script sent anything
// computes without a scene to set up: as far as --frames is concerned, it
// waits from here on.
bool keepRunning(void* context) {
    auto* run = static_cast<ScriptRun*>(context);
    if (commandRing.published.load(std::memory_order_relaxed) == 0)
        run->waited.store(true, std::memory_order_release);
    return !stopAsked(*run);
}

void scriptThread(void* argument) {
    auto* run = static_cast<ScriptRun*>(argument);
    ScriptHooks hooks;
    hooks.context = run;
    hooks.send = sendThroughRing;
    hooks.sleep = sleepScript;
    hooks.keepRunning = keepRunning;
    hooks.print = printFromScript;
    RunEnd end = runScript(*run->machine, hooks);
    bool exiting = end == RunEnd::exited && !stopAsked(*run);
    if (exiting) exitRequested.store(true, std::memory_order_release);
    run->done.store(true, std::memory_order_release);
    lockstepEndScript(run->ticket);
    // The main loop ends the process; until then (or until shutdown stops
    // this thread, if the loop ended first) the script must not run on.
    if (exiting) {
        std::unique_lock<std::mutex> hold(run->mutex);
        run->woken.wait(hold, [run] { return stopAsked(*run); });
    }
}

// Main thread: asks the run's thread to stop and wakes it wherever it waits.
void askToStop(ScriptRun& run) {
    {
        std::lock_guard<std::mutex> hold(run.mutex);
        run.stop.store(true, std::memory_order_seq_cst);
    }
    run.woken.notify_all();
    wakeRingProducer();
    lockstepCancelScript(run.ticket);
}

void retireRun(ScriptRun* run) {
    askToStop(*run);
    if (run == currentRun) currentRun = nullptr;
    run->nextRetired = retiredRuns;
    retiredRuns = run;
}

void freeRun(ScriptRun* run) {
    platformJoinThread(run->thread);
    destroyMachine(run->machine);
    delete run->script;
    delete run;
}

// Joins and frees the retired runs: all of them with `wait`, else the ones
// whose thread has ended.
void reapRuns(bool wait) {
    for (ScriptRun** link = &retiredRuns; *link;) {
        ScriptRun* run = *link;
        if (!wait && !platformThreadEnded(run->thread)) {
            link = &run->nextRetired;
            continue;
        }
        *link = run->nextRetired;
        freeRun(run);
    }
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
    // The ring is reset below: no earlier thread may touch it any more.
    reapRuns(true);
    auto* runner = new ScriptRunner;
    e.scriptRunner = runner;
    runner->engine = &e;
    runner->active = false;
    runner->retire = retireRun;
    resetRing();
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

    auto* run = new ScriptRun;
    run->script = script;
    run->machine = createMachine(*script);
    run->ticket = ++lastTicket == 0 ? ++lastTicket : lastTicket;
    seedRandom(*run->machine, seed);
    lockstepBeginScript(run->ticket);
    run->thread = platformStartThread(scriptThread, run, scriptThreadStackSize);
    if (!run->thread) {
        lockstepBeginScript(0);
        destroyMachine(run->machine);
        delete run->script;
        delete run;
        debugMessage("script error\nthe script thread could not be started");
        return runner;
    }
    runner->run = run;
    currentRun = run;
    runner->thread = true;
    runner->active = true;
    return runner;
}

bool drainCommands(ScriptRunner& runner, CommandDispatcher dispatch) {
    if (!runner.active) return false;
    Engine& e = *runner.engine;
    if (e.clock < runner.nextDrain) return false;
    runner.nextDrain = static_cast<int32_t>(static_cast<int64_t>(e.clock) + runner.drainInterval);
    const ScriptRunner* self = &runner;
    const int32_t drainedBefore = e.commandsDrained;
    // This drain executes everything sent before the script waited.
    if (const ScriptRun* run = runner.run;
        run && (run->waited.load(std::memory_order_acquire) || run->done.load(std::memory_order_acquire)))
        runner.settled = true;
    // The commands waiting now are all executed; later ones while time is left.
    const uint32_t waiting = ringWaiting();
    const auto began = std::chrono::steady_clock::now();
    const auto budget = std::chrono::microseconds(drainBudgetMicroseconds);
    for (uint32_t taken = 0;; ++taken) {
        // A screenshot shows the scene as it stood when "save" ran: the rest
        // of the ring waits until the frame it asked for has been taken.
        if (e.screenshotsPending > 0) break;
        Command* slot = ringFront();
        if (!slot) break;
        if (taken >= waiting && std::chrono::steady_clock::now() - began >= budget) break;
        int32_t out = 0;
        if (dispatch(e, *slot, out) != 0) {
            runner.active = false;
            static_assert(sizeof runner.failedCommand >= sizeof slot->name, "room for a command name");
            std::memcpy(runner.failedCommand, slot->name, sizeof slot->name);
            std::printf("script error\nunrecognized command: <%s>\n", slot->name);
            describeRefusedCommand(*slot, ringFrontLine(), e.dataFolder, runner.failedWhy,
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
        releaseFront(out);
        if (removed) break;
    }
    if (e.commandsDrained != drainedBefore) lockstepDrained();
    return true;
}

bool scriptExitRequested() { return exitRequested.load(std::memory_order_acquire); }

void endProcessIfScriptExited() {
    if (!scriptExitRequested()) return;
    if (engine) printProfileAtExit(*engine);
    std::exit(0);
}

void reapScriptThreads() {
    if (retiredRuns) reapRuns(false);
}

void stopScriptThreads() { reapRuns(true); }

int32_t scriptThreadsAlive() {
    int32_t n = currentRun ? 1 : 0;
    for (const ScriptRun* run = retiredRuns; run; run = run->nextRetired) ++n;
    return n;
}

bool scriptRunDone(const ScriptRun* run) { return run && run->done.load(std::memory_order_acquire); }

bool scriptHasWaited(const Engine& e) {
    const ScriptRunner* runner = e.scriptRunner;
    if (!runner || !runner->active || !runner->run) return true;
    return runner->settled;
}
