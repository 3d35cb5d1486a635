// The command ring; see command_ring.h for the hand-over protocol.
#include "script/command_ring.h"

#include <cstring>

#include "core/lockstep.h"
#include "core/numbers.h"

CommandRing commandRing;

// Assigns field by field because std::atomic has no copy assignment. The relaxed category store
// orders nothing for other threads, so pushCommand copies the fields itself and stores the
// category last.
Command& Command::operator=(const Command& other) {
    category.store(other.category.load(std::memory_order_relaxed), std::memory_order_relaxed);
    std::memcpy(name, other.name, sizeof name);
    index = other.index;
    std::memcpy(args, other.args, sizeof args);
    return *this;
}

// Cuts a longer name to commandNameLength characters, so the array needs one byte more for the
// terminator.
void setCommandName(Command& command, const char* name) {
    size_t length = std::strlen(name);
    if (length > commandNameLength) length = commandNameLength;
    std::memcpy(command.name, name, length);
    command.name[length] = '\0';
}

void setCommand(Command& command, uint8_t category, const char* name, float index,
                std::initializer_list<float> args) {
    command.category.store(category, std::memory_order_relaxed);
    setCommandName(command, name);
    command.index = index;
    int k = 0;
    // Zeroed first, so arguments the caller leaves out read as 0.
    for (float& a : command.args) a = 0;
    for (float a : args)
        if (k < static_cast<int>(sizeof command.args / sizeof command.args[0])) command.args[k++] = a;
}

CommandRing::CommandRing() {
    for (Command& slot : slots) slot.category.store(CATEGORY_FREE, std::memory_order_relaxed);
}

// wakeups keeps its count, since a waiter tests it for change, not for a value.
void resetRing() {
    CommandRing& ring = commandRing;
    ring.writeIndex = 0;
    ring.readIndex = 0;
    ring.released = 0;
    ring.published.store(0, std::memory_order_relaxed);
    ring.producerWaiting.store(0, std::memory_order_relaxed);
    for (Command& slot : ring.slots) slot.category.store(CATEGORY_FREE, std::memory_order_release);
}

namespace {

int32_t nextSlot(int32_t index) { return index + 1 == ringCapacity ? 0 : index + 1; }

bool slotFree(const Command& slot, std::memory_order order) {
    return slot.category.load(order) == CATEGORY_FREE;
}

// Script thread: waits until slot `index` is free; sleeps until `wakeSlot`
// is freed (the consumer frees in order, so it lies at or after `index`).
// False when the producer is told to stop.
bool waitUntilFree(int32_t index, int32_t wakeSlot, const RingProducer& producer) {
    CommandRing& ring = commandRing;
    const Command& slot = ring.slots[index];
    for (;;) {
        // Read before the tests: a drain or a wake-up after them is never missed.
        const uint32_t seenDrains = lockstepDrains();
        const uint32_t seenWakeups = ring.wakeups.load(std::memory_order_seq_cst);
        if (producer.stop->load(std::memory_order_seq_cst)) return false;
        if (slotFree(slot, std::memory_order_acquire)) return true;
        if (lockstepEnabled()) {
            lockstepWaitForDrain(producer.ticket, seenDrains);
            continue;
        }
        // The + 1 keeps slot 0 apart from 0, which means nobody waits.
        ring.producerWaiting.store(static_cast<uint32_t>(wakeSlot) + 1, std::memory_order_seq_cst);
        // Tests wakeSlot rather than index, because releaseFront compares the name with the slot
        // it frees: had wakeSlot been freed before it was named, no wake-up would come.
        if (!slotFree(ring.slots[wakeSlot], std::memory_order_seq_cst))
            ring.wakeups.wait(seenWakeups, std::memory_order_seq_cst);
        ring.producerWaiting.store(0, std::memory_order_relaxed);
    }
}

}  // namespace

PushResult pushCommand(const Command& command, bool wait, const RingProducer& producer, int32_t* result,
                       int32_t line) {
    CommandRing& ring = commandRing;
    *result = 0;
    // With a full ring at index 4000 the producer names slot (4000 + 255) % 4096 = 159, so 256
    // slots come free before releaseFront wakes it.
    const int32_t index = ring.writeIndex;
    // A taken slot at writeIndex means a full ring: wait for a batch.
    if (!waitUntilFree(index, (index + ringWakeBatch - 1) % ringCapacity, producer))
        return PushResult::stopped;
    Command& slot = ring.slots[index];
    std::memcpy(slot.name, command.name, sizeof slot.name);
    slot.index = command.index;
    std::memcpy(slot.args, command.args, sizeof slot.args);
    ring.lines[index] = line;
    // Last of the slot's writes: stored earlier, it would show the consumer a half-written command
    // or line.
    slot.category.store(command.category.load(std::memory_order_relaxed), std::memory_order_release);
    ring.published.store(ring.published.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    ring.writeIndex = nextSlot(index);
    if (wait) {
        // This thread alone fills slots, so the freed slot still holds the result here. A stop
        // returns with the command still published.
        if (!waitUntilFree(index, index, producer)) return PushResult::stopped;
        *result = truncToInt(slot.index);
    }
    return PushResult::done;
}

void wakeRingProducer() {
    // The count must move before the notify: a producer that read the old value but is not yet
    // asleep then returns from wait at once and sees the stop flag.
    commandRing.wakeups.fetch_add(1, std::memory_order_seq_cst);
    commandRing.wakeups.notify_all();
}

uint32_t ringWaiting() {
    return commandRing.published.load(std::memory_order_acquire) - commandRing.released;
}

Command* ringFront() {
    Command& slot = commandRing.slots[commandRing.readIndex];
    return slotFree(slot, std::memory_order_acquire) ? nullptr : &slot;
}

bool ringFull() { return !slotFree(commandRing.slots[commandRing.writeIndex], std::memory_order_acquire); }

int32_t ringFrontLine() { return commandRing.lines[commandRing.readIndex]; }

// Call it after ringFront returned a command; on an empty ring it would move readIndex past a slot
// the producer has yet to fill.
void releaseFront(int32_t result) {
    CommandRing& ring = commandRing;
    const int32_t index = ring.readIndex;
    Command& slot = ring.slots[index];
    slot.index = static_cast<float>(result);
    // The result goes in before this store, because a waiting producer reads index once it sees
    // the slot free.
    slot.category.store(CATEGORY_FREE, std::memory_order_seq_cst);
    ring.readIndex = nextSlot(index);
    ++ring.released;
    uint32_t named = static_cast<uint32_t>(index) + 1;
    // The exchange fails if the producer has cleared the name since the load, and then no wake-up
    // is sent.
    if (ring.producerWaiting.load(std::memory_order_seq_cst) == named &&
        ring.producerWaiting.compare_exchange_strong(named, 0, std::memory_order_seq_cst)) {
        ring.wakeups.fetch_add(1, std::memory_order_seq_cst);
        ring.wakeups.notify_one();
    }
}
