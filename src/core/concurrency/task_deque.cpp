// Chase-Lev deque: the owner's pop and every steal decide the contested last task by a
// compare-and-swap on top, after a full fence between their loads of top and bottom.
#include "core/concurrency/task_deque.h"

namespace {

std::atomic<int> fence_dummy{0};

// A full fence as an atomic exchange: ordered for the hardware and visible to race detectors,
// which do not model stand-alone fences.
void full_fence() {
    fence_dummy.exchange(0, std::memory_order_seq_cst);
}

} // namespace

task_ring::task_ring(uint64_t ring_capacity)
    : capacity(ring_capacity), slots(new std::atomic<runnable_task*>[ring_capacity]) {
    for (uint64_t i = 0; i < capacity; ++i)
        slots[i].store(nullptr, std::memory_order_relaxed);
}

task_deque::task_deque() : ring_(new task_ring(initial_capacity)) {
    retired_.reserve(32);
}

task_deque::~task_deque() {
    delete ring_.load(std::memory_order_relaxed);
    for (task_ring* ring : retired_)
        delete ring;
}

void task_deque::push(runnable_task* task) {
    const uint64_t b = bottom_.load(std::memory_order_relaxed);
    const uint64_t t = top_.load(std::memory_order_acquire);
    task_ring* ring = ring_.load(std::memory_order_relaxed);
    if (b - t >= ring->capacity) {
        auto* grown = new task_ring(ring->capacity * 2);
        for (uint64_t i = t; i < b; ++i)
            grown->put(i, ring->get(i));
        retired_.push_back(ring);
        ring_.store(grown, std::memory_order_release);
        ring = grown;
    }
    ring->put(b, task);
    bottom_.store(b + 1, std::memory_order_seq_cst);
}

runnable_task* task_deque::pop() {
    if (top_.load(std::memory_order_seq_cst) >= bottom_.load(std::memory_order_relaxed))
        return nullptr;
    const uint64_t b = bottom_.load(std::memory_order_relaxed);
    task_ring* ring = ring_.load(std::memory_order_relaxed);
    bottom_.store(b - 1, std::memory_order_seq_cst);
    full_fence();
    uint64_t t = top_.load(std::memory_order_seq_cst);
    if (t > b - 1) {
        // Thieves emptied the deque meanwhile.
        bottom_.store(b, std::memory_order_seq_cst);
        return nullptr;
    }
    runnable_task* task = ring->get(b - 1);
    if (t < b - 1)
        return task;
    // The last task: a thief may be taking it at this moment.
    if (!top_.compare_exchange_strong(t, t + 1, std::memory_order_seq_cst, std::memory_order_seq_cst))
        task = nullptr;
    bottom_.store(b, std::memory_order_seq_cst);
    return task;
}

runnable_task* task_deque::steal() {
    uint64_t t = top_.load(std::memory_order_acquire);
    full_fence();
    uint64_t b = bottom_.load(std::memory_order_acquire);
    while (t < b) {
        task_ring* ring = ring_.load(std::memory_order_acquire);
        runnable_task* task = ring->get(t);
        if (top_.compare_exchange_strong(t, t + 1, std::memory_order_seq_cst, std::memory_order_seq_cst))
            return task;
        t = top_.load(std::memory_order_acquire);
        full_fence();
        b = bottom_.load(std::memory_order_acquire);
    }
    return nullptr;
}
