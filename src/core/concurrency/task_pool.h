// Per-thread pages from which parallel tasks are carved without a lock or a heap call.
#pragma once

#include <atomic>
#include <cstdint>

// One 4096-byte page, aligned to 64. The owning thread bumps `used`; any thread that frees a
// block adds its size to `returned`. When the owner stops allocating from the page (retires it),
// it adds 1 plus what was never handed out (page_size - used), so that the page is complete when
// `returned` reaches page_size + 1: whoever brings it there frees the page. The test needs no read
// of `used` by other threads, which could meet a page freed meanwhile by another returner.
struct task_pool_page {
    static constexpr uint32_t page_size = 4096;
    static constexpr uint32_t storage_offset = 128;
    static constexpr uint32_t storage_size = page_size - storage_offset; // 3968
    static constexpr uint32_t header_size = 16;

    static constexpr uint32_t complete = page_size + 1;

    // Only the owner reads and writes it.
    alignas(64) uint32_t used;
    alignas(64) std::atomic<uint32_t> returned;

    char* storage() { return reinterpret_cast<char*>(this) + storage_offset; }
};

static_assert(sizeof(task_pool_page) == task_pool_page::storage_offset);

// The page a block handed out by task_scheduler::allocate_task came from, and the block's size
// (header included), as written in the block's 16-byte header.
task_pool_page* task_page_of(const void* task);
uint64_t task_block_size_of(const void* task);

// Pages currently allocated in the whole process (for tests of page recycling).
int64_t live_task_pool_pages();
