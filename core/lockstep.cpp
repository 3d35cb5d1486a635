// Lock step of the two threads; see lockstep.h.
#include "core/lockstep.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/platform.h"

namespace {

// Makes the render thread and the script thread take turns around a virtual clock. One shared
// record holds the script's state, its ticket and its wake time under a mutex, and one condition
// variable announces changes to both sides. The script marks itself sleeping, waiting on the ring
// or done; the render thread moves the clock only in such a state, then waits again for a script
// whose sleep has ended. Enabling must come first, since the other waits and updates return at
// once without it.
enum class ScriptState { none, running, sleeping, ringWait, done };

struct Lockstep {
    // Tested without the mutex, so the calls cost one atomic load when lock step is off.
    std::atomic<bool> on{false};
    uint32_t step = 0;
    std::mutex mutex;
    std::condition_variable changed;
    uint32_t ticket = 0;  // the current script thread's
    ScriptState state = ScriptState::none;
    // A virtual clock time, meaningful only while the state is sleeping.
    uint32_t wakeAt = 0;
    // Atomic because lockstepDrains reads it without the mutex.
    std::atomic<uint32_t> drains{0};
};

// Never destroyed: a script thread may wait on it while the process exits.
Lockstep& lockstep = *new Lockstep;

// Under the mutex: the script cannot run on before the render thread acts.
bool scriptBlocked() {
    // A sleeper whose time has come counts as running even before its thread wakes. With wakeAt
    // 120 it is blocked at clock 112 but not at 128, so the render thread waits for it.
    switch (lockstep.state) {
        case ScriptState::running:
            return false;
        case ScriptState::sleeping:
            return lockstep.wakeAt > platformTicks();
        default:
            return true;
    }
}

}  // namespace

void lockstepEnable(uint32_t stepMs) {
    lockstep.step = stepMs;
    platformUseVirtualClock();
    // Stored last with release order, so a thread that sees the flag set also sees the step.
    lockstep.on.store(true, std::memory_order_release);
}

bool lockstepEnabled() { return lockstep.on.load(std::memory_order_acquire); }
uint32_t lockstepStep() { return lockstep.step; }

void lockstepBeginScript(uint32_t ticket) {
    if (!lockstepEnabled()) return;
    std::lock_guard<std::mutex> hold(lockstep.mutex);
    lockstep.ticket = ticket;
    lockstep.state = ticket != 0 ? ScriptState::running : ScriptState::none;
    lockstep.changed.notify_all();
}

void lockstepCancelScript(uint32_t ticket) {
    if (!lockstepEnabled()) return;
    std::lock_guard<std::mutex> hold(lockstep.mutex);
    // A late cancel for an older script must not stop its successor.
    if (ticket != lockstep.ticket) return;
    lockstep.ticket = 0;
    lockstep.state = ScriptState::none;
    lockstep.changed.notify_all();
}

void lockstepSleep(uint32_t ticket, int32_t milliseconds) {
    if (!lockstepEnabled() || milliseconds <= 0) return;
    std::unique_lock<std::mutex> hold(lockstep.mutex);
    if (ticket != lockstep.ticket) return;
    lockstep.wakeAt = platformTicks() + static_cast<uint32_t>(milliseconds);
    lockstep.state = ScriptState::sleeping;
    lockstep.changed.notify_all();
    // The predicate is tested before sleeping and after each wake, so a clock move or ticket
    // change cannot be missed.
    lockstep.changed.wait(hold,
                          [&] { return ticket != lockstep.ticket || platformTicks() >= lockstep.wakeAt; });
    // With a replaced ticket the state already belongs to another script and must be left alone.
    if (ticket == lockstep.ticket) lockstep.state = ScriptState::running;
}

uint32_t lockstepDrains() { return lockstep.drains.load(std::memory_order_acquire); }

void lockstepWaitForDrain(uint32_t ticket, uint32_t seenDrains) {
    if (!lockstepEnabled()) return;
    std::unique_lock<std::mutex> hold(lockstep.mutex);
    if (ticket != lockstep.ticket) return;
    lockstep.state = ScriptState::ringWait;
    lockstep.changed.notify_all();
    // If a drain came after seenDrains was read, the counts already differ and this returns
    // without sleeping.
    lockstep.changed.wait(hold, [&] { return ticket != lockstep.ticket || lockstepDrains() != seenDrains; });
    if (ticket == lockstep.ticket) lockstep.state = ScriptState::running;
}

void lockstepEndScript(uint32_t ticket) {
    if (!lockstepEnabled()) return;
    std::lock_guard<std::mutex> hold(lockstep.mutex);
    if (ticket != lockstep.ticket) return;
    lockstep.state = ScriptState::done;
    lockstep.changed.notify_all();
}

void lockstepAdvanceFrame() {
    if (!lockstepEnabled()) return;
    std::unique_lock<std::mutex> hold(lockstep.mutex);
    // Waiting releases the mutex, which lets the script reach its next blocking call.
    lockstep.changed.wait(hold, scriptBlocked);
    platformAdvanceClock(lockstep.step);
    lockstep.changed.notify_all();
    // The move may have ended a sleep; this second wait lets that script send its commands before
    // the frame goes on.
    lockstep.changed.wait(hold, scriptBlocked);
}

void lockstepDrained() {
    if (!lockstepEnabled()) return;
    std::lock_guard<std::mutex> hold(lockstep.mutex);
    // Raised under the mutex, so it cannot slip between a waiter's test and its sleep.
    lockstep.drains.fetch_add(1, std::memory_order_acq_rel);
    // A script waiting on the ring runs again: the next frame waits for it.
    if (lockstep.state == ScriptState::ringWait) lockstep.state = ScriptState::running;
    lockstep.changed.notify_all();
}
