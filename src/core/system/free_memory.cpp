// glibc's malloc_trim; other C libraries keep no such arenas, or offer no call.
#include "core/system/free_memory.h"

#include "core/concurrency/work_queue.h"

#include <atomic>
#include <cstdint>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void release_free_memory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void post_release_free_memory(work_queue& queue) {
    // The number of the last one posted: an earlier one that finds a later one still to come
    // leaves the walk to it.
    static std::atomic<uint64_t> latest{0};
    const uint64_t mine = latest.fetch_add(1) + 1;
    queue.post([mine] {
        if (mine == latest.load())
            release_free_memory();
    });
}
