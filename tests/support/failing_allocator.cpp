// The failing allocator; see failing_allocator.h.
//
// Whether an allocation is the engine's own is told by the address it
// returns to: inside this executable's code (the engine's static library is
// linked into it) or elsewhere, in a shared library.
#include "tests/support/failing_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

extern "C" {
// Bounds of the executable's code, defined by the linker.
extern const char __executable_start[];
extern const char etext[];
// The C library's functions, reached through the linker's --wrap.
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* p, size_t size);
}

namespace {

std::atomic<long> countdown{0};  // allocations left before the failing one; 0: disarmed
std::atomic<bool> reached{false};

bool ownCode(const void* returnAddress) {
    auto* p = static_cast<const char*>(returnAddress);
    return p >= __executable_start && p < etext;
}

// True when this allocation, requested from `returnAddress`, must fail.
bool failHere(const void* returnAddress) {
    if (countdown.load(std::memory_order_relaxed) == 0 || !ownCode(returnAddress)) return false;
    if (countdown.fetch_sub(1, std::memory_order_relaxed) != 1) return false;
    reached.store(true, std::memory_order_relaxed);
    return true;
}

void* allocate(size_t size, const void* returnAddress) {
    if (failHere(returnAddress)) return nullptr;
    return __real_malloc(size > 0 ? size : 1);
}

void* allocateOrThrow(size_t size, const void* returnAddress) {
    void* p = allocate(size, returnAddress);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

namespace failing_allocator {

void arm(long n) {
    reached.store(false, std::memory_order_relaxed);
    countdown.store(n > 0 ? n : 0, std::memory_order_relaxed);
}

bool disarm() {
    countdown.store(0, std::memory_order_relaxed);
    return reached.load(std::memory_order_relaxed);
}

}  // namespace failing_allocator

extern "C" {
void* __wrap_malloc(size_t size) {
    if (failHere(__builtin_return_address(0))) return nullptr;
    return __real_malloc(size);
}
void* __wrap_calloc(size_t count, size_t size) {
    if (failHere(__builtin_return_address(0))) return nullptr;
    return __real_calloc(count, size);
}
void* __wrap_realloc(void* p, size_t size) {
    if (failHere(__builtin_return_address(0))) return nullptr;
    return __real_realloc(p, size);
}
}

void* operator new(size_t size) { return allocateOrThrow(size, __builtin_return_address(0)); }
void* operator new[](size_t size) { return allocateOrThrow(size, __builtin_return_address(0)); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, __builtin_return_address(0));
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, __builtin_return_address(0));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
