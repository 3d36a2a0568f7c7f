// Task scheduler: worker counts, task storage pages, deque growth, the idle stack, and loops.
#include "core/concurrency/parallel_for.h"
#include "core/concurrency/task_deque.h"
#include "core/concurrency/task_pool.h"
#include "core/concurrency/task_scheduler.h"
#include "core/support/bounded_wait.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

namespace {

TEST(task_scheduler, worker_count_follows_the_processor_count) {
    const std::pair<uint64_t, uint64_t> cases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 3}, {8, 8}, {9, 8}, {16, 8}};
    for (const auto& [processors, workers] : cases)
        EXPECT_EQ(task_worker_count_for(processors), workers) << processors << " processors";
}

// Runs f on a fresh thread, which starts with a fresh task page.
template <typename F>
void on_new_thread(F f) {
    std::thread(f).join();
}

TEST(task_pool, blocks_are_rounded_to_64_bytes_with_a_16_byte_header) {
    on_new_thread([] {
        const std::pair<uint64_t, uint64_t> cases[] = {{0, 64},    {48, 64},   {49, 128},
                                                       {112, 128}, {113, 192}, {3952, 3968}};
        for (const auto& [size, block] : cases) {
            void* task = task_scheduler::allocate_task(size);
            ASSERT_NE(task, nullptr) << size;
            EXPECT_EQ(task_block_size_of(task), block) << size;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(task) % 16, 0u);
            task_scheduler::free_task(task);
        }
        EXPECT_EQ(task_scheduler::allocate_task(3953), nullptr);
        EXPECT_EQ(task_scheduler::allocate_task(1 << 20), nullptr);
    });
}

// A 48-byte task takes a 64-byte block: 62 fit in the 3968 bytes of a page.
constexpr int tasks_per_page = 62;

TEST(task_pool, a_page_holds_62_tasks_of_48_bytes_and_is_freed_by_whoever_returns_the_last) {
    const int64_t pages_before = live_task_pool_pages();
    std::vector<void*> tasks;
    on_new_thread([&] {
        for (int i = 0; i <= tasks_per_page; ++i)
            tasks.push_back(task_scheduler::allocate_task(48));
        // The thread ends here: its current page (holding the last task) is retired.
    });
    task_pool_page* first = task_page_of(tasks[0]);
    for (int i = 1; i < tasks_per_page; ++i)
        EXPECT_EQ(task_page_of(tasks[i]), first) << i;
    EXPECT_EQ(reinterpret_cast<char*>(tasks[tasks_per_page - 1]) - reinterpret_cast<char*>(tasks[0]),
              (tasks_per_page - 1) * 64);
    EXPECT_NE(task_page_of(tasks[tasks_per_page]), first) << "one more allocation starts a new page";
    EXPECT_EQ(live_task_pool_pages(), pages_before + 2);

    // Both pages are retired; each goes when this thread returns its last block.
    for (int i = 0; i < tasks_per_page - 1; ++i)
        task_scheduler::free_task(tasks[i]);
    EXPECT_EQ(live_task_pool_pages(), pages_before + 2);
    task_scheduler::free_task(tasks[tasks_per_page - 1]);
    EXPECT_EQ(live_task_pool_pages(), pages_before + 1);
    task_scheduler::free_task(tasks[tasks_per_page]);
    EXPECT_EQ(live_task_pool_pages(), pages_before);
}

TEST(task_pool, the_owner_frees_a_page_it_retires_once_all_blocks_are_back) {
    on_new_thread([] {
        std::vector<void*> tasks;
        for (int i = 0; i < tasks_per_page; ++i)
            tasks.push_back(task_scheduler::allocate_task(48));
        const int64_t pages_before = live_task_pool_pages();
        const task_pool_page* full_page = task_page_of(tasks[0]);
        for (void* task : tasks)
            task_scheduler::free_task(task);
        // Still current: kept.
        EXPECT_EQ(live_task_pool_pages(), pages_before);
        void* next = task_scheduler::allocate_task(48);
        EXPECT_NE(task_page_of(next), full_page);
        EXPECT_EQ(live_task_pool_pages(), pages_before) << "the new page replaced the empty retired one";
        task_scheduler::free_task(next);
    });
}

struct marker_task final : runnable_task {
    int id = 0;
    void destroy(bool) override {}
    void run(task_scheduler&) override {}
};

TEST(task_deque, grows_past_4096_keeping_every_task_at_its_index) {
    task_deque deque;
    std::vector<marker_task> tasks(5000);
    for (size_t i = 0; i < tasks.size(); ++i) {
        deque.push(&tasks[i]);
        EXPECT_EQ(deque.capacity(), i < 4096 ? 4096u : 8192u) << i;
    }
    // Thieves take the oldest, the owner the newest.
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(deque.steal(), &tasks[i]);
    for (size_t i = tasks.size(); i-- > 10;)
        EXPECT_EQ(deque.pop(), &tasks[i]);
    EXPECT_EQ(deque.pop(), nullptr);
    EXPECT_EQ(deque.steal(), nullptr);
}

TEST(task_deque, wraps_around_its_ring_without_growing) {
    task_deque deque;
    std::vector<marker_task> tasks(3000);
    // Indexes run past the capacity several times while fewer than 4096 tasks are held.
    for (int round = 0; round < 5; ++round) {
        for (marker_task& task : tasks)
            deque.push(&task);
        for (marker_task& task : tasks)
            ASSERT_EQ(deque.steal(), &task);
    }
    EXPECT_EQ(deque.capacity(), 4096u);
}

// A task that records the worker it ran on.
struct recording_task final : runnable_task {
    std::atomic<int64_t>* ran_on;
    semaphore* finished;
    void destroy(bool) override {}
    void run(task_scheduler& scheduler) override {
        ran_on->store(scheduler.current_worker_index());
        finished->post();
    }
};

TEST(task_scheduler, idle_workers_wait_in_index_order_and_the_highest_wakes_first) {
    // A scheduler of its own; like every scheduler its workers stay until the process ends.
    static task_scheduler* const scheduler = new task_scheduler(4);
    EXPECT_EQ(scheduler->worker_count(), 4u);
    EXPECT_EQ(scheduler->idle_worker_indexes(), (std::deque<uint64_t>{1, 2, 3}));
    EXPECT_EQ(scheduler->current_worker_index(), -1);
    // What the task uses is on the heap: after a failed wait a worker may still run it, so it is
    // then left behind instead of going with the stack.
    struct round_state {
        std::atomic<int64_t> ran_on{-2};
        semaphore finished{0};
        recording_task task;
    };
    for (int round = 0; round < 3; ++round) {
        auto state = std::make_unique<round_state>();
        std::atomic<int64_t>& ran_on = state->ran_on;
        semaphore& finished = state->finished;
        recording_task& task = state->task;
        task.ran_on = &ran_on;
        task.finished = &finished;
        scheduler->spawn(&task);
        const bool ran = acquired_in_time(finished);
        if (!ran)
            (void)state.release();
        ASSERT_TRUE(ran);
        EXPECT_EQ(ran_on.load(), 3) << "round " << round;
        // The woken worker goes idle again after its pass; wait for it (bounded).
        for (int i = 0; i < 100000 && scheduler->idle_count() != 3; ++i)
            std::this_thread::yield();
        ASSERT_EQ(scheduler->idle_count(), 3u);
        EXPECT_EQ(scheduler->idle_worker_indexes(), (std::deque<uint64_t>{1, 2, 3})) << "round " << round;
    }
}

TEST(parallel_for, visits_every_element_exactly_once) {
    task_scheduler& scheduler = global_task_scheduler();
    for (size_t count : {0u, 1u, 63u, 64u, 65u, 129u, 1000u, 100000u}) {
        std::vector<int> visits(count, 0);
        auto body = [&](size_t i) { ++visits[i]; };
        parallel_for(scheduler, size_t{0}, count, body);
        EXPECT_EQ(std::count(visits.begin(), visits.end(), 1), static_cast<long>(count)) << count;
    }
}

// An index that remembers where the task it belongs to starts: splitting makes a new start, stepping
// keeps it, so the body learns how the loop cut the range into tasks.
struct chunk_iterator {
    int64_t index = 0;
    int64_t chunk_start = 0;

    chunk_iterator operator+(int64_t n) const { return {index + n, index + n}; }
    chunk_iterator& operator++() {
        ++index;
        return *this;
    }
    int64_t operator-(const chunk_iterator& other) const { return index - other.index; }
    bool operator!=(const chunk_iterator& other) const { return index != other.index; }
};

TEST(parallel_for, ranges_split_in_halves_down_to_64_elements) {
    task_scheduler& scheduler = global_task_scheduler();
    struct split_case {
        int64_t count;
        // Start and size of each task's piece, by start.
        std::map<int64_t, int64_t> chunks;
    };
    const split_case cases[] = {
        {0, {}},
        {1, {{0, 1}}},
        {64, {{0, 64}}},
        {65, {{0, 32}, {32, 33}}},
        {129, {{0, 64}, {64, 32}, {96, 33}}},
        {256, {{0, 64}, {64, 64}, {128, 64}, {192, 64}}},
    };
    for (const split_case& c : cases) {
        std::vector<int64_t> chunk_of(static_cast<size_t>(c.count), -1);
        auto body = [&](chunk_iterator it) { chunk_of[static_cast<size_t>(it.index)] = it.chunk_start; };
        parallel_for(scheduler, chunk_iterator{0, 0}, chunk_iterator{c.count, c.count}, body);
        std::map<int64_t, int64_t> chunks;
        for (const int64_t start : chunk_of)
            ++chunks[start];
        EXPECT_EQ(chunks, c.chunks) << c.count;
    }
}

TEST(parallel_for, pointer_ranges_and_a_loop_inside_a_loop) {
    task_scheduler& scheduler = global_task_scheduler();
    std::vector<std::vector<int>> rows(100, std::vector<int>(500));
    auto row_body = [&](std::vector<int>* row) {
        auto cell_body = [&](int* cell) {
            *cell = static_cast<int>(row - rows.data()) + static_cast<int>(cell - row->data());
        };
        parallel_for(scheduler, row->data(), row->data() + row->size(), cell_body);
    };
    parallel_for(scheduler, rows.data(), rows.data() + rows.size(), row_body);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            ASSERT_EQ(rows[r][c], static_cast<int>(r + c)) << r << "," << c;
}

} // namespace
