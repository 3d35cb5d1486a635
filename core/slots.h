// A view over one element slot array and its count: the one place where
// slots are looked up, filled, emptied and walked.
//
// An array holds pointers (null for an empty slot); a slot number is the
// element's handle. The count bounds the per-frame walks: after a creation it
// covers the slot just filled; after a deletion it is one more than the
// highest slot still in use, and keeps its old value when none is. A count
// that is too high is harmless because walks skip empty slots.
#pragma once
#include <cstdint>
#include <type_traits>

template <typename Ptr, int N, typename CountRef>
class SlotView {
public:
    using Element = std::remove_pointer_t<std::remove_cv_t<Ptr>>;

    SlotView(Ptr (&items)[N], CountRef count) : items_(items), count_(count) {}

    static constexpr int capacity = N;
    int32_t count() const { return count_; }

    // The element in `slot`, or null for an empty slot or one outside the array.
    Element* at(int32_t slot) const { return slot >= 0 && slot < N ? items_[slot] : nullptr; }

    // Lowest empty slot, or -1 when every slot is used.
    int lowestEmpty() const {
        for (int i = 0; i < N; ++i)
            if (!items_[i]) return i;
        return -1;
    }

    // Stores `element` in the lowest empty slot and lets the count cover it.
    // Returns the slot, or -1 when the array is full (the caller still owns
    // the element then).
    int add(Element* element) {
        int slot = lowestEmpty();
        if (slot < 0) return -1;
        items_[slot] = element;
        if (slot >= count_) count_ = slot + 1;
        return slot;
    }

    // Empties `slot` and returns what it held (the caller frees it), or null
    // for an empty or out-of-range slot. The count becomes one more than the
    // highest slot still in use, unchanged when none is.
    Element* take(int32_t slot) {
        Element* element = at(slot);
        if (!element) return nullptr;
        items_[slot] = nullptr;
        for (int i = N - 1; i >= 0; --i)
            if (items_[i]) {
                count_ = i + 1;
                break;
            }
        return element;
    }

    // Calls f(element) or f(slot, element) for every occupied slot below the
    // count, in slot order.
    template <typename F>
    void each(F f) const {
        for (int i = 0; i < bound(); ++i)
            if (Element* element = items_[i]) {
                if constexpr (std::is_invocable_v<F, int, Element&>)
                    f(i, *element);
                else
                    f(*element);
            }
    }

    // Lowest occupied slot below the count whose element satisfies `pred`, or -1.
    template <typename Pred>
    int find(Pred pred) const {
        for (int i = 0; i < bound(); ++i)
            if (items_[i] && pred(*items_[i])) return i;
        return -1;
    }

private:
    int bound() const { return count_ < 0 ? 0 : count_ < N ? count_ : N; }

    Ptr (&items_)[N];
    CountRef count_;
};

// A view that can fill and empty slots.
template <typename T, int N>
SlotView<T*, N, int32_t&> slotsOf(T* (&items)[N], int32_t& count) {
    return {items, count};
}
// A read-only view: lookups and walks.
template <typename T, int N>
SlotView<T* const, N, int32_t> slotsOf(T* const (&items)[N], const int32_t& count) {
    return {items, count};
}
