// Test-only failure injection: the nth allocation made by the engine's own
// code fails. Counted are operator new and new[] in all their plain and
// nothrow forms called from code linked into the test binary, and malloc,
// calloc and realloc when the binary is linked with
// -Wl,--wrap=malloc,--wrap=calloc,--wrap=realloc. Allocations made inside
// shared libraries (FreeImage, the C++ runtime) are neither counted nor
// failed. Link failing_allocator.cpp into one test binary only; it replaces
// the global operator new. One thread at a time.
#pragma once

namespace failing_allocator {

// From now on, the nth counted allocation fails (1: the next one); only
// that one. A failing operator new throws std::bad_alloc, its nothrow form
// and the C functions return null.
void arm(long n);
// Stops counting. True when the armed allocation was reached and failed.
bool disarm();

}  // namespace failing_allocator
