// The replaced operator new and delete: plain malloc and free, with the failure point in front.
#include "corvane/app/out_of_memory/failing_allocation.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <pthread.h>

namespace {

// Set before armed is, read after it: the name of the threads whose allocations fail.
char failing_thread[16] = {};
// Zero means disarmed, so a threshold of 0 arms nothing. The release store that arms it publishes
// the thread name to the acquire load in should_fail.
std::atomic<std::size_t> failing_size{0};
std::atomic<std::size_t> failed_count{0};

bool should_fail(std::size_t size) {
    const std::size_t at_least = failing_size.load(std::memory_order_acquire);
    // With a threshold of 2 << 20, a request of 2097151 bytes goes through and one of 2097152 is a
    // candidate to fail.
    if (at_least == 0 || size < at_least)
        return false;
    if (failing_thread[0] != 0) {
        // Reads the kernel's copy of the name: no allocation.
        char name[16] = {};
        // A name that cannot be read counts as no match, so that allocation goes ahead.
        if (pthread_getname_np(pthread_self(), name, sizeof name) != 0 ||
            std::strncmp(name, failing_thread, sizeof name) != 0)
            return false;
    }
    // Counted before the throw, so another thread can poll for the failure. A real malloc failure
    // is not counted.
    failed_count.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void* allocate(std::size_t size) {
    if (should_fail(size))
        throw std::bad_alloc();
    // malloc(0) may return null, which would pass for exhausted memory; one byte avoids that.
    void* block = std::malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void* allocate_quietly(std::size_t size) noexcept {
    return std::malloc(size ? size : 1);
}

} // namespace

namespace test_support {

void fail_allocations(const char* thread_name, std::size_t at_least) {
    // Disarmed first: a check that loads this zero returns before it reads the name being
    // rewritten.
    failing_size.store(0, std::memory_order_release);
    // strncpy pads with zeros, which clears a longer earlier name, and the last byte stays the
    // terminator.
    std::strncpy(failing_thread, thread_name ? thread_name : "", sizeof failing_thread - 1);
    failed_count.store(0, std::memory_order_relaxed);
    failing_size.store(at_least, std::memory_order_release);
}

void stop_failing_allocations() {
    // The count is left as it is, readable until the next arming.
    failing_size.store(0, std::memory_order_release);
}

std::size_t failed_allocations() {
    return failed_count.load(std::memory_order_relaxed);
}

} // namespace test_support

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate_quietly(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate_quietly(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
// The size is not needed: every form of new here takes its block from malloc, so free suits them
// all.
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
