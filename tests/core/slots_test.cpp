// The slot view: filling gaps, a full array, taking slots and the count.
#include "core/slots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Item {
    int id;
};

TEST(Slots, AddTakeAndCount) {
    // Each step adds (take -1) or takes slot `take`, in range or not; the
    // table gives the slot add returns (or the slot take emptied, -1 for
    // none) and the count after.
    struct Step {
        const char* what;
        int take;
        int expectSlot;
        int32_t expectCount;
    };
    const Step steps[] = {
        {"first add", -1, 0, 1},
        {"second add", -1, 1, 2},
        {"third add", -1, 2, 3},
        {"take the middle slot: count stays", 1, 1, 3},
        {"add fills the gap", -1, 1, 3},
        {"take the last slot: count shrinks", 2, 2, 2},
        {"take an empty slot", 2, -1, 2},
        {"take below the array", -1000, -1, 2},
        {"take past the array", 4, -1, 2},
        {"add again after the last", -1, 2, 3},
        {"add the fourth: array full", -1, 3, 4},
        {"add into a full array", -1, -1, 4},
        {"take all but slot 0", 3, 3, 3},
        {"", 2, 2, 2},
        {"", 1, 1, 1},
        {"take the last one left: count unchanged", 0, 0, 1},
    };
    Item* items[4] = {};
    int32_t count = 0;
    auto slots = slotsOf(items, count);
    std::vector<Item> storage(16);
    int next = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.take == -1) {
            Item* item = &storage[next++];
            EXPECT_EQ(slots.add(item), s.expectSlot);
            if (s.expectSlot >= 0) {
                EXPECT_EQ(slots.at(s.expectSlot), item);
            }
        } else {
            Item* before = slots.at(s.take);
            Item* taken = slots.take(s.take);
            EXPECT_EQ(taken, before);
            EXPECT_EQ(taken != nullptr, s.expectSlot >= 0);
            if (s.expectSlot >= 0) {
                EXPECT_EQ(slots.at(s.take), nullptr);
            }
        }
        EXPECT_EQ(count, s.expectCount);
    }
}

TEST(Slots, LookupsOutsideTheArrayAreEmpty) {
    Item a{1};
    Item* items[3] = {&a, nullptr, &a};
    int32_t count = 3;
    const auto slots = slotsOf(static_cast<Item* const(&)[3]>(items), count);
    for (int32_t slot : {-1, 3, INT32_MIN, INT32_MAX, 1}) EXPECT_EQ(slots.at(slot), nullptr) << slot;
    EXPECT_EQ(slots.at(2), &a);
}

TEST(Slots, WalksVisitOccupiedSlotsBelowTheCountInOrder) {
    Item a{10}, b{20}, c{30};
    Item* items[5] = {nullptr, &a, nullptr, &b, &c};
    int32_t count = 4;  // slot 4 lies beyond the count and is not walked
    auto slots = slotsOf(items, count);
    std::string seen;
    slots.each([&](int slot, Item& item) {
        // One append at a time: GCC 12 warns (-Wrestrict) on a chained sum here.
        seen += std::to_string(slot);
        seen += ':';
        seen += std::to_string(item.id);
        seen += ' ';
    });
    EXPECT_EQ(seen, "1:10 3:20 ");
    int sum = 0;
    slots.each([&](Item& item) { sum += item.id; });
    EXPECT_EQ(sum, 30);
    EXPECT_EQ(slots.find([](const Item& item) { return item.id >= 20; }), 3);
    EXPECT_EQ(slots.find([](const Item& item) { return item.id == 30; }), -1);
    count = 99;  // a count above the capacity never walks past the array
    EXPECT_EQ(slots.find([](const Item& item) { return item.id == 30; }), 4);
}

}  // namespace
