// Pieces the model readers share: the whole file in memory, growable arrays
// that report allocation failure instead of throwing, and the hand-over of
// finished surfaces to an object.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

struct Engine;
struct Surface;
struct cObject;

// A file read whole; `data` is malloc'ed and owned by the caller
// (freeFileBytes).
struct FileBytes {
    uint8_t* data = nullptr;
    size_t size = 0;
};
// False when `path` is not a regular file, cannot be read completely or
// memory runs out; `out` is then empty.
bool readFileBytes(const char* path, FileBytes* out);
void freeFileBytes(FileBytes& bytes);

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
    // Appends `count` entries and returns the first, or null when memory runs out.
    T* grow(size_t count) {
        if (count > SIZE_MAX - size_ || !reserve(size_ + count)) return nullptr;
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
// texture coordinates: max(texCoordCount, vertexCount) entries, zero-filled,
// so that every vertex has a pair. Sets the counts. False when memory runs
// out; what was allocated stays in the surface for freeSurfaces.
bool allocateSurface(Surface& surface, int32_t vertexCount, int32_t texCoordCount);
// Frees surfaces a reader built but did not hand over, with all their arrays.
void freeSurfaces(Surface* surfaces, int32_t count);
// Gives the object the surfaces (releasing any mesh it had).
void installSurfaces(cObject& object, Surface* surfaces, int32_t count);
