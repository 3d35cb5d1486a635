// Lock step of the script thread and the render thread under the fixed-step
// virtual clock, so that a run's frames depend on its files alone.
//
// The render thread moves the clock by one step per frame, but only while
// the script thread is blocked: asleep until a later time, waiting for the
// ring to be drained, or finished. After the clock moves, a script whose
// sleep has ended runs until it blocks again before the frame drains the
// ring. So every command a script sends at virtual time t is in the ring
// when the first frame whose clock reaches t drains it, and the script reads
// the same `time` at the same point of every run.
//
// Each script thread carries a ticket (a number given when it starts); calls
// with an older ticket change nothing and return at once, so a script thread
// being stopped never holds the frames back.
//
// Without lockstepEnable every function returns at once.
#pragma once
#include <cstdint>

// Switches lock step on with `stepMs` milliseconds per frame and the
// platform's virtual clock with it. Start-up only, before any script thread.
void lockstepEnable(uint32_t stepMs);
bool lockstepEnabled();
uint32_t lockstepStep();

// Render thread: the script thread with this ticket is starting (it counts
// as running until it first blocks), or no script runs (ticket 0).
void lockstepBeginScript(uint32_t ticket);

// Any thread: the script thread with this ticket is being stopped; its
// waits here return at once, and the frames no longer wait for it.
void lockstepCancelScript(uint32_t ticket);

// Script thread. Sleeps until the virtual clock has moved `milliseconds`
// on, or the ticket is replaced.
void lockstepSleep(uint32_t ticket, int32_t milliseconds);
// The number of drains so far; read before testing the ring, then passed to
// lockstepWaitForDrain, so that a drain in between is never missed.
uint32_t lockstepDrains();
// Blocks until a drain after `seenDrains`, or the ticket is replaced.
void lockstepWaitForDrain(uint32_t ticket, uint32_t seenDrains);
// The script thread ends (finished, stopped or exiting).
void lockstepEndScript(uint32_t ticket);

// Render thread. Waits until the script is blocked, moves the clock one
// step, and waits again for a script the move woke.
void lockstepAdvanceFrame();
// Called after a drain that took at least one command.
void lockstepDrained();
