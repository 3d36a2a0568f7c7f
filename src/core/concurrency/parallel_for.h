// Fork-join parallel loops over the task scheduler: a range is halved into tasks down to a grain
// of 64 elements, and the calling thread helps until every element is done.
#pragma once

#include "core/concurrency/task_scheduler.h"

#include <atomic>
#include <cstdint>
#include <new>

// One piece of a loop. A range of more than Grain elements spawns its two halves and finishes
// when both have reported; a smaller one applies the body to each element in order. The body is
// called with the iterator (an index or a pointer) of each element.
template <typename Iterator, typename Body, int64_t Grain = 64>
struct parallel_for_task final : runnable_task {
    runnable_task* parent;
    std::atomic<int32_t> pending{0};
    Iterator begin;
    Iterator end;
    Body* body;

    parallel_for_task(runnable_task* parent_task, Iterator first, Iterator last, Body* loop_body)
        : parent(parent_task), begin(first), end(last), body(loop_body) {}

    static parallel_for_task* create(runnable_task* parent_task, Iterator first, Iterator last,
                                     Body* loop_body) {
        void* storage = task_scheduler::allocate_task(sizeof(parallel_for_task));
        if (!storage)
            throw std::bad_alloc();
        return new (storage) parallel_for_task(parent_task, first, last, loop_body);
    }

    void destroy(bool free_storage) override {
        this->~parallel_for_task();
        if (free_storage)
            task_scheduler::free_task(this);
    }

    void run(task_scheduler& scheduler) override {
        const auto count = static_cast<int64_t>(end - begin);
        if (count > Grain) {
            pending.store(2, std::memory_order_relaxed);
            const Iterator middle = begin + count / 2;
            scheduler.spawn(create(this, middle, end, body));
            scheduler.spawn(create(this, begin, middle, body));
            return;
        }
        for (Iterator it = begin; it != end; ++it)
            (*body)(it);
        parent->child_finished(this);
    }

    // The child is freed before reporting upwards: once this task reports, its parent may free it.
    void child_finished(runnable_task* child) override {
        const bool last = pending.fetch_sub(1, std::memory_order_acq_rel) == 1;
        child->destroy(true);
        if (last)
            parent->child_finished(this);
    }
};

// The anchor of one loop: reports to the waitable once it has been attached and the top task of
// the loop has finished (pending starts at 2, one for each).
template <typename Iterator, typename Body, int64_t Grain = 64>
struct root_parallel_for_task final : runnable_task {
    std::atomic<int32_t> pending{2};
    runnable_task* parent = nullptr;
    Iterator begin;
    Iterator end;
    Body* body;

    root_parallel_for_task(Iterator first, Iterator last, Body* loop_body)
        : begin(first), end(last), body(loop_body) {}

    static root_parallel_for_task* create(Iterator first, Iterator last, Body* loop_body) {
        void* storage = task_scheduler::allocate_task(sizeof(root_parallel_for_task));
        if (!storage)
            throw std::bad_alloc();
        return new (storage) root_parallel_for_task(first, last, loop_body);
    }

    void destroy(bool free_storage) override {
        this->~root_parallel_for_task();
        if (free_storage)
            task_scheduler::free_task(this);
    }

    void run(task_scheduler& scheduler) override {
        scheduler.spawn(parallel_for_task<Iterator, Body, Grain>::create(this, begin, end, body));
    }

    void attach_and_start(runnable_task* waitable) override {
        parent = waitable;
        count_down();
    }

    void child_finished(runnable_task* child) override {
        child->destroy(true);
        count_down();
    }

private:
    void count_down() {
        if (pending.fetch_sub(1, std::memory_order_acq_rel) == 1)
            parent->child_finished(this);
    }
};

// Calls body(it) for every it in [first, last) on the scheduler's workers and the calling thread;
// returns when all calls have returned. The body must only touch state of its own element.
template <typename Iterator, typename Body>
void parallel_for(task_scheduler& scheduler, Iterator first, Iterator last, Body& body) {
    scheduler.run_and_wait(root_parallel_for_task<Iterator, Body>::create(first, last, &body));
}
