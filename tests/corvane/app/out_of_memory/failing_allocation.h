// A test-controlled failure point for the throwing forms of operator new, which this test program
// replaces: while armed, every allocation of at least the given size on threads of the given name
// throws std::bad_alloc, as when the memory runs low (the large requests fail first). Allocations
// of other threads and smaller ones go on. The nothrow forms are left alone: their callers check
// for null themselves.
#pragma once

#include <cstddef>

namespace test_support {

// thread_name: as the thread named itself (pthread_setname_np), or empty for every thread.
void fail_allocations(const char* thread_name, std::size_t at_least);
void stop_failing_allocations();
// How many allocations failed since the failure point was last armed.
std::size_t failed_allocations();

// Armed for the life of the holder.
class failing_allocations {
public:
    failing_allocations(const char* thread_name, std::size_t at_least) {
        fail_allocations(thread_name, at_least);
    }
    ~failing_allocations() { stop_failing_allocations(); }
    failing_allocations(const failing_allocations&) = delete;
    failing_allocations& operator=(const failing_allocations&) = delete;
};

} // namespace test_support
