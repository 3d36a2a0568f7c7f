// Replaces the global operator new so a benchmark can count what it allocates while `counting` is
// on. It defines the replacement functions, so include it in exactly one file of a benchmark program.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace bench_allocations {

inline std::atomic<bool> counting{false};
inline std::atomic<size_t> counted_bytes{0};
inline std::atomic<size_t> allocations{0};

} // namespace bench_allocations

void* operator new(size_t size) {
    if (bench_allocations::counting.load(std::memory_order_relaxed)) {
        bench_allocations::counted_bytes.fetch_add(size, std::memory_order_relaxed);
        bench_allocations::allocations.fetch_add(1, std::memory_order_relaxed);
    }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
