// The work-stealing double-ended queue of one task-scheduler worker.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

struct runnable_task;

// A circular array of task pointers; logical index i lives in slot i mod capacity.
struct task_ring {
    explicit task_ring(uint64_t ring_capacity);

    runnable_task* get(uint64_t index) const {
        return slots[index % capacity].load(std::memory_order_relaxed);
    }
    void put(uint64_t index, runnable_task* task) {
        slots[index % capacity].store(task, std::memory_order_relaxed);
    }

    const uint64_t capacity;
    std::unique_ptr<std::atomic<runnable_task*>[]> slots;
};

// The owner pushes and pops at the bottom; other workers steal the oldest task at the top.
// Rings replaced by growth are kept until the deque goes away, since a thief may still be
// reading one.
class task_deque {
public:
    static constexpr uint64_t initial_capacity = 4096;

    task_deque();
    ~task_deque();
    task_deque(const task_deque&) = delete;
    task_deque& operator=(const task_deque&) = delete;

    // Owner only.
    void push(runnable_task* task);
    runnable_task* pop();
    // Any other thread.
    runnable_task* steal();

    uint64_t capacity() const { return ring_.load(std::memory_order_acquire)->capacity; }

private:
    alignas(64) std::atomic<uint64_t> top_{0};
    alignas(64) std::atomic<uint64_t> bottom_{0};
    alignas(64) std::atomic<task_ring*> ring_;
    alignas(64) std::vector<task_ring*> retired_;
};
