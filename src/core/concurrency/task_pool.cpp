// Task storage: pointer-bump allocation from the calling thread's current page.
#include "core/concurrency/task_pool.h"
#include "core/concurrency/task_scheduler.h"

#include <cstdlib>
#include <new>

namespace {

std::atomic<int64_t> live_pages{0};

task_pool_page* new_page() {
    void* memory = std::aligned_alloc(64, task_pool_page::page_size);
    if (!memory)
        throw std::bad_alloc();
    live_pages.fetch_add(1, std::memory_order_relaxed);
    auto* page = new (memory) task_pool_page;
    page->used = 0;
    page->returned.store(0, std::memory_order_relaxed);
    return page;
}

void free_page(task_pool_page* page) {
    page->~task_pool_page();
    std::free(page);
    live_pages.fetch_sub(1, std::memory_order_relaxed);
}

// After this the page is freed by whoever returns its last block, or here when every block has
// already come back.
void retire_page(task_pool_page* page) {
    const uint32_t closing = 1 + task_pool_page::page_size - page->used;
    if (page->returned.fetch_add(closing, std::memory_order_acq_rel) + closing == task_pool_page::complete)
        free_page(page);
}

// The calling thread's current page. Retired when the thread ends, so that a thread that once ran
// a parallel loop leaves nothing behind.
struct current_page_holder {
    task_pool_page* page = new_page();
    ~current_page_holder() { retire_page(page); }
};

thread_local current_page_holder current_page;

struct block_header {
    task_pool_page* page;
    uint64_t size;
};
static_assert(sizeof(block_header) == task_pool_page::header_size);

const block_header* header_of(const void* task) {
    return reinterpret_cast<const block_header*>(static_cast<const char*>(task) - sizeof(block_header));
}

} // namespace

void* task_scheduler::allocate_task(uint64_t size) {
    const uint64_t block = (size + 79) & ~uint64_t{63};
    if (block > task_pool_page::storage_size)
        return nullptr;
    task_pool_page* page = current_page.page;
    uint32_t used = page->used;
    if (task_pool_page::storage_size - used < block) {
        retire_page(page);
        page = new_page();
        current_page.page = page;
        used = 0;
    }
    char* start = page->storage() + used;
    page->used = used + static_cast<uint32_t>(block);
    auto* header = new (start) block_header{page, block};
    return header + 1;
}

void task_scheduler::free_task(void* task) {
    const block_header* header = header_of(task);
    task_pool_page* page = header->page;
    const auto size = static_cast<uint32_t>(header->size);
    const uint32_t returned = page->returned.fetch_add(size, std::memory_order_acq_rel) + size;
    if (returned == task_pool_page::complete)
        free_page(page);
}

task_pool_page* task_page_of(const void* task) {
    return header_of(task)->page;
}

uint64_t task_block_size_of(const void* task) {
    return header_of(task)->size;
}

int64_t live_task_pool_pages() {
    return live_pages.load(std::memory_order_relaxed);
}
