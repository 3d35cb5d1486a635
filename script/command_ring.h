// The command ring: the only structure shared by the script thread (the one
// producer) and the render thread (the one consumer).
//
// Hand-over: a slot is free when its category is CATEGORY_FREE. The producer
// waits for its slot to be free, writes the other 43 bytes, then stores the
// category with release order; the consumer loads the category with acquire
// order, executes the command, writes the result into `index` and then
// stores CATEGORY_FREE.
//
// Waiting: a producer that finds its slot taken (a full ring, or a command
// whose answer it waits for) names the slot it needs in `producerWaiting`,
// tests the slot once more and sleeps on `wakeups` (a futex behind
// std::atomic::wait). The consumer, after freeing a slot, reads
// `producerWaiting` and wakes the producer only when that slot was named.
// Both the free store and the second test are sequentially consistent, so
// either the consumer sees the name or the producer sees the free slot: a
// wake-up is never lost, and nobody polls. A producer waiting on a full ring
// names the slot a sixteenth of the ring further on, so that it is woken once
// per batch instead of once per slot. Under lock step the producer waits for
// the next drain instead (core/lockstep.h), as frames depend on it.
//
// Stopping: whoever stops the script thread sets the stop flag the producer
// was given and calls wakeRingProducer; a waiting producer gives up at once.
// resetRing runs only while no script thread is alive.
#pragma once
#include <atomic>
#include <cstdint>

#include "script/command.h"

constexpr int ringCapacity = 4096;
// Slots a producer waiting on a full ring lets the consumer free before it
// is woken.
constexpr int ringWakeBatch = ringCapacity / 16;

struct CommandRing {
    Command slots[ringCapacity];
    // Script line of the command in each slot, published with it (read by
    // the consumer only while the slot is taken).
    int32_t lines[ringCapacity] = {};
    int32_t writeIndex = 0;  // producer only
    int32_t readIndex = 0;   // consumer only
    uint32_t released = 0;   // consumer only: commands freed since the reset
    // Commands published since the reset; stored by the producer after the
    // category of the slot, so a consumer that reads n here finds n filled slots.
    std::atomic<uint32_t> published{0};
    // 1 + the slot the sleeping producer waits for; 0 when none waits.
    std::atomic<uint32_t> producerWaiting{0};
    // Moved on for every wake-up; the producer sleeps on it.
    std::atomic<uint32_t> wakeups{0};

    CommandRing();  // every slot free
};

// The one ring of the program; it is never destroyed before the process ends.
extern CommandRing commandRing;

// Sets both indices and counts to 0 and frees every slot. Main thread only,
// while no script thread is alive and no drain runs.
void resetRing();

// What a producer needs besides the command: the flag that tells it to give
// up, and its lock-step ticket (core/lockstep.h).
struct RingProducer {
    const std::atomic<bool>* stop = nullptr;
    uint32_t ticket = 0;
};

enum class PushResult { done, stopped };

// Script thread: waits until the slot at writeIndex is free, publishes the
// command in it and, with `wait`, waits until the consumer has freed it again
// and stores the truncated result in *result (0 without wait). Gives up with
// `stopped`, leaving *result 0, as soon as the producer's stop flag is set.
// `line` is the script line the command came from, kept beside it for
// messages.
PushResult pushCommand(const Command& command, bool wait, const RingProducer& producer, int32_t* result,
                       int32_t line = 0);
// Script thread: whether the slot at writeIndex is taken, so that a push
// would wait for the consumer.
bool ringFull();
// Any thread, after setting the producer's stop flag: wakes it if it waits.
void wakeRingProducer();

// Render thread: commands published and not yet freed. All of them are in
// the ring in order from readIndex on.
uint32_t ringWaiting();
// Render thread: the command at readIndex when it is published, else null.
Command* ringFront();
// Render thread: the script line of the command ringFront returned.
int32_t ringFrontLine();
// Render thread: writes the result into the command at readIndex, frees the
// slot, moves readIndex on and wakes the producer if it waits for that slot.
void releaseFront(int32_t result);
