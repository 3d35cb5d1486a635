// The command ring between two real threads: every command arrives once and
// in order, every waiting push gets the answer to its own command, a
// producer blocked on a full ring or on an answer gives up when told to
// stop, and the consumer sees exactly the commands published so far.
#include "script/command_ring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace {

// A command's number travels in index and, cut into parts, in its args and
// name; the answer to it is a function of the number.
int32_t answerTo(int32_t n) { return n * 3 + 1; }

void fillCommand(Command& c, int32_t n) {
    const char name[] = {'c', static_cast<char>('a' + n % 26), '\0'};
    setCommand(c, CATEGORY_OBJECT, name, static_cast<float>(n),
               {static_cast<float>(n % 1000), static_cast<float>(n / 1000), -1.0f, 0.5f});
}

bool commandIs(const Command& c, int32_t n) {
    Command expected;
    fillCommand(expected, n);
    return c.category.load(std::memory_order_relaxed) == CATEGORY_OBJECT && c.name[0] == 'c' &&
           c.name[1] == expected.name[1] && c.name[2] == '\0' && c.index == expected.index &&
           c.args[0] == expected.args[0] && c.args[1] == expected.args[1] && c.args[2] == -1.0f &&
           c.args[3] == 0.5f;
}

TEST(CommandRing, MillionsOfCommandsBetweenTwoThreadsInOrderWithTheirAnswers) {
    // Sanitizers make every step slower: fewer commands there, still many laps.
#if defined(TESSARK_SANITIZED)
    constexpr int32_t total = 2000000;
#else
    constexpr int32_t total = 4000000;
#endif
    resetRing();
    std::atomic<bool> stop{false};
    std::atomic<int32_t> wrongAnswers{0}, stoppedPushes{0};
    std::thread producer([&] {
        RingProducer p;
        p.stop = &stop;
        Command c;
        for (int32_t n = 0; n < total; ++n) {
            fillCommand(c, n);
            const bool wait = n % 1009 == 0;  // now and then, a push that waits for its answer
            int32_t result = -1;
            if (pushCommand(c, wait, p, &result) != PushResult::done) ++stoppedPushes;
            if (result != (wait ? answerTo(n) : 0)) ++wrongAnswers;
        }
    });
    int32_t next = 0, outOfOrder = 0;
    while (next < total) {
        const uint32_t waiting = ringWaiting();
        if (waiting == 0) {
            std::this_thread::yield();
            continue;
        }
        // Everything counted as waiting is in the ring, in order.
        for (uint32_t k = 0; k < waiting; ++k, ++next) {
            Command* c = ringFront();
            if (!c) {
                ADD_FAILURE() << "a counted command is missing at " << next;
                next = total;
                break;
            }
            if (!commandIs(*c, next)) ++outOfOrder;
            releaseFront(answerTo(next));
        }
    }
    producer.join();
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_EQ(wrongAnswers.load(), 0);
    EXPECT_EQ(stoppedPushes.load(), 0);
    EXPECT_EQ(ringFront(), nullptr) << "nothing doubled";
    EXPECT_EQ(ringWaiting(), 0u);
}

// A producer waiting on a full ring, or for the answer to its command, gives
// up once its stop flag is set and it is woken; what it pushed stays in order.
TEST(CommandRing, AWaitingProducerStopsWhenTold) {
    for (bool full : {true, false}) {
        SCOPED_TRACE(full ? "full ring" : "waiting for an answer");
        resetRing();
        std::atomic<bool> stop{false};
        std::atomic<int32_t> pushed{0};
        std::atomic<bool> ended{false};
        PushResult last = PushResult::done;
        std::thread producer([&] {
            RingProducer p;
            p.stop = &stop;
            Command c;
            for (int32_t n = 0;; ++n) {
                fillCommand(c, n);
                int32_t result = 0;
                last = pushCommand(c, !full, p, &result);
                if (last != PushResult::done) break;
                ++pushed;
            }
            ended = true;
        });
        const uint32_t filled = full ? ringCapacity : 1;
        while (ringWaiting() < filled) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(ended.load()) << "the producer waits";
        EXPECT_EQ(ringWaiting(), filled);
        stop = true;
        wakeRingProducer();
        producer.join();
        EXPECT_EQ(last, PushResult::stopped);
        EXPECT_EQ(pushed.load(), full ? ringCapacity : 0);
        for (int32_t n = 0; n < static_cast<int32_t>(filled); ++n) {
            Command* c = ringFront();
            ASSERT_NE(c, nullptr);
            EXPECT_TRUE(commandIs(*c, n)) << n;
            releaseFront(0);
        }
        EXPECT_EQ(ringFront(), nullptr);
    }
    resetRing();
}

}  // namespace
