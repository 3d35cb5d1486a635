// Pieces the model readers share: the reason a reader gives when it refuses
// a file, growable arrays that report allocation failure instead of
// throwing, and the surfaces a reader builds until it hands them to an object.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "models/object.h"

struct Engine;

// Reasons every reader may give.
constexpr const char* refusedOutOfMemory = "out of memory";
constexpr const char* refusedCannotOpen = "cannot be opened";
constexpr const char* refusedReadError = "read error";

// Why a reader refused its input: a fixed text, or null while nothing was
// refused. The first reason given is kept, as later failures follow from it.
struct Refusal {
    const char* reason = nullptr;

    // Records `why` unless a reason is already kept; false, so that a check
    // reads `return refusal.fail("...")`.
    bool fail(const char* why) {
        if (!reason) reason = why;
        return false;
    }
    // Copies the reason to *out when out is not null.
    void report(const char** out) const {
        if (out) *out = reason;
    }
};

// A growable array of plain records. push and grow return false when memory
// runs out; the array keeps what it had. Freed by its destructor.
template <typename T>
class GrowArray {
    static_assert(std::is_trivially_copyable_v<T>, "records are moved with realloc");

public:
    GrowArray() = default;
    GrowArray(const GrowArray&) = delete;
    GrowArray& operator=(const GrowArray&) = delete;
    ~GrowArray() { std::free(items_); }

    size_t size() const { return size_; }
    T* data() { return items_; }
    const T* data() const { return items_; }
    T& operator[](size_t i) { return items_[i]; }
    const T& operator[](size_t i) const { return items_[i]; }
    T& back() { return items_[size_ - 1]; }
    // Empties the array and keeps its memory for reuse.
    void clear() { size_ = 0; }
    // Drops the last `count` entries (all of them when there are fewer).
    void dropLast(size_t count) { size_ = count < size_ ? size_ - count : 0; }
    // Exchanges contents with another array.
    void swap(GrowArray& other) {
        T* items = items_;
        size_t size = size_, capacity = capacity_;
        items_ = other.items_;
        size_ = other.size_;
        capacity_ = other.capacity_;
        other.items_ = items;
        other.size_ = size;
        other.capacity_ = capacity;
    }

    // Room for at least `wanted` entries in all.
    bool reserve(size_t wanted) {
        if (wanted <= capacity_) return true;
        size_t capacity = capacity_ ? capacity_ : 16;
        while (capacity < wanted) {
            if (capacity > SIZE_MAX / 2 / sizeof(T)) return false;
            capacity *= 2;
        }
        void* grown = std::realloc(items_, capacity * sizeof(T));
        if (!grown) return false;
        items_ = static_cast<T*>(grown);
        capacity_ = capacity;
        return true;
    }
    bool push(const T& item) {
        if (size_ == capacity_ && !reserve(size_ + 1)) return false;
        items_[size_++] = item;
        return true;
    }
    // Appends `count` entries and returns the first (never null, even for
    // 0), or null when memory runs out.
    T* grow(size_t count) {
        if (count > SIZE_MAX - size_ || !reserve(size_ + count > 0 ? size_ + count : 1)) return nullptr;
        T* first = items_ + size_;
        size_ += count;
        return first;
    }

private:
    T* items_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// Allocates a surface's vertices and normals (vertexCount entries) and its
// texture coordinates: max(texCoordCount, vertexCount) entries, so that every
// vertex has a pair; the caller fills the first texCoordCount, the rest are
// zero. Sets the counts. False when memory runs out; what was allocated
// stays in the surface for the list to free.
bool allocateSurface(Surface& surface, int32_t vertexCount, int32_t texCoordCount);

// The surfaces a reader builds, one by one. Until they are handed to an
// object the list owns them: its destructor frees them with all their arrays,
// so a rejected file leaks nothing and leaves the object as it was.
class SurfaceList {
public:
    SurfaceList() = default;
    SurfaceList(const SurfaceList&) = delete;
    SurfaceList& operator=(const SurfaceList&) = delete;
    ~SurfaceList();

    // Room for `wanted` surfaces in all; false when memory runs out.
    bool reserve(int32_t wanted);
    // A new empty surface at the end; null when memory runs out or the count
    // would pass INT32_MAX.
    Surface* add();
    // Computes the normals of the surfaces as they will be on `target` (its
    // winding decides). False when memory runs out.
    bool computeNormals(const Engine& e, const cObject& target);
    // Gives the object the surfaces (releasing any mesh it had); the list is
    // then empty.
    void handOver(cObject& object);

private:
    Surface* items_ = nullptr;  // new[] array of capacity_ entries
    int32_t count_ = 0;
    int32_t capacity_ = 0;
};
