// The command ring: the only structure shared by the script thread (the one
// producer) and the render thread (the one consumer).
//
// Hand-over: a slot is free when its category is CATEGORY_FREE. The producer
// waits for its slot to be free, writes the other 43 bytes, then stores the
// category with release order; the consumer loads the category with acquire
// order, executes the command, writes the result into `index` and then
// stores CATEGORY_FREE with release order. Both sides poll with a sleep.
//
// A new script runner resets the ring while an earlier script thread may
// still be alive (that thread is never stopped). Such a thread must not touch
// the ring again: every producer access happens between enterProducer and
// leaving, and the reset first advances the ring's generation and waits until
// no producer is inside, so an old thread sees the new generation and gives up.
#pragma once
#include <atomic>
#include <cstdint>

#include "script/command.h"

constexpr int ringCapacity = 100;

struct CommandRing {
    Command slots[ringCapacity];
    // Script line of the command in each slot, published with it (read by
    // the consumer only while the slot is taken).
    int32_t lines[ringCapacity] = {};
    int32_t writeIndex = 0;  // producer only
    int32_t readIndex = 0;   // consumer only
    std::atomic<uint32_t> generation{0};
    // Producers between enterProducer and leaving. A count, not a flag:
    // threads of several replaced runners may still try to enter, and one
    // that backs out must not clear the mark of another that is inside.
    // Being read-modify-writes, the leaves also keep every earlier leave's
    // writes visible to the reset that sees the count at 0.
    std::atomic<int32_t> producersInside{0};
    // Milliseconds between two polls of either side; 10 in the engine, tests lower it.
    std::atomic<uint32_t> pollMilliseconds{10};

    CommandRing();  // every slot free
};

// The one ring of the program; it is never destroyed before the process ends.
extern CommandRing commandRing;

// Makes the ring belong to a new producer: advances the generation, waits
// until an older producer has left, sets both indices to 0 and frees every
// slot. Main thread only, while no drain runs. Returns the new generation.
uint32_t resetRing();

enum class PushResult { done, superseded };

// Script thread: waits until the slot at writeIndex is free, publishes the
// command in it and, with `wait`, waits until the consumer has freed it again
// and stores the truncated result in *result (0 without wait). Gives up with
// `superseded` as soon as the ring belongs to another generation. `line` is
// the script line the command came from, kept beside it for messages.
PushResult pushCommand(const Command& command, bool wait, uint32_t generation, int32_t* result,
                       int32_t line = 0);
