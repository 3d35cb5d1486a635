// The command ring; see command_ring.h for the hand-over protocol.
#include "script/command_ring.h"

#include <cstring>

#include "core/lockstep.h"
#include "core/numbers.h"
#include "platform/platform.h"

CommandRing commandRing;

Command& Command::operator=(const Command& other) {
    category.store(other.category.load(std::memory_order_relaxed), std::memory_order_relaxed);
    std::memcpy(name, other.name, sizeof name);
    index = other.index;
    std::memcpy(args, other.args, sizeof args);
    return *this;
}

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
    for (float& a : command.args) a = 0;
    for (float a : args)
        if (k < static_cast<int>(sizeof command.args / sizeof command.args[0])) command.args[k++] = a;
}

CommandRing::CommandRing() {
    for (Command& slot : slots) slot.category.store(CATEGORY_FREE, std::memory_order_relaxed);
}

uint32_t resetRing() {
    CommandRing& ring = commandRing;
    uint32_t generation = ring.generation.fetch_add(1, std::memory_order_seq_cst) + 1;
    while (ring.producersInside.load(std::memory_order_seq_cst) != 0) platformSleep(1);
    ring.writeIndex = 0;
    ring.readIndex = 0;
    for (Command& slot : ring.slots) slot.category.store(CATEGORY_FREE, std::memory_order_release);
    return generation;
}

namespace {
// True when the caller may touch the ring until leaveProducer.
bool enterProducer(uint32_t generation) {
    CommandRing& ring = commandRing;
    ring.producersInside.fetch_add(1, std::memory_order_seq_cst);
    if (ring.generation.load(std::memory_order_seq_cst) == generation) return true;
    ring.producersInside.fetch_sub(1, std::memory_order_release);
    return false;
}

void leaveProducer() { commandRing.producersInside.fetch_sub(1, std::memory_order_release); }

// The producer's wait for the consumer: a poll pause, or under lock step
// until the next drain after `seenDrains` (read before the ring was tested).
void pollPause(uint32_t generation, uint32_t seenDrains) {
    if (lockstepEnabled())
        lockstepWaitForDrain(generation, seenDrains);
    else
        platformSleep(commandRing.pollMilliseconds.load(std::memory_order_relaxed));
}
}  // namespace

PushResult pushCommand(const Command& command, bool wait, uint32_t generation, int32_t* result,
                       int32_t line) {
    CommandRing& ring = commandRing;
    *result = 0;
    for (;;) {
        const uint32_t seen = lockstepDrains();
        if (!enterProducer(generation)) return PushResult::superseded;
        if (ring.slots[ring.writeIndex].category.load(std::memory_order_acquire) == CATEGORY_FREE) break;
        leaveProducer();
        pollPause(generation, seen);
    }
    Command& slot = ring.slots[ring.writeIndex];
    std::memcpy(slot.name, command.name, sizeof slot.name);
    slot.index = command.index;
    std::memcpy(slot.args, command.args, sizeof slot.args);
    ring.lines[ring.writeIndex] = line;
    slot.category.store(command.category.load(std::memory_order_relaxed), std::memory_order_release);
    if (wait) {
        for (;;) {
            const uint32_t seen = lockstepDrains();
            if (slot.category.load(std::memory_order_acquire) == CATEGORY_FREE) {
                *result = truncToInt(slot.index);
                break;
            }
            leaveProducer();
            pollPause(generation, seen);
            if (!enterProducer(generation)) return PushResult::superseded;
        }
    }
    ring.writeIndex = ring.writeIndex + 1 == ringCapacity ? 0 : ring.writeIndex + 1;
    leaveProducer();
    return PushResult::done;
}
