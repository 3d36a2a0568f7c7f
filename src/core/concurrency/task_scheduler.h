// The process-wide work-stealing scheduler that runs fine-grained parallel loops.
#pragma once

#include "core/concurrency/locks.h"

#include <atomic>
#include <cstdint>
#include <deque>

class task_scheduler;

// The base of every task. Tasks live in task-pool storage (task_scheduler::allocate_task) and
// give it back in destroy.
struct runnable_task {
    // Ends the task; with free_storage the storage goes back through task_scheduler::free_task.
    virtual void destroy(bool free_storage) = 0;
    // Executes the task on the calling thread.
    virtual void run(task_scheduler& scheduler) = 0;
    // A child of this task has finished (tasks that wait for children).
    virtual void child_finished(runnable_task* child) { (void)child; }
    // Root tasks: remember the task to report to when the whole loop is done.
    virtual void attach_and_start(runnable_task* waitable) { (void)waitable; }

protected:
    ~runnable_task() = default;
};

// The completion event a thread waiting for a parallel loop blocks on. Lives on the waiting
// thread's stack.
struct waitable_task final : runnable_task {
    semaphore signal{0};
    std::atomic<bool> done{false};

    void destroy(bool free_storage) override;
    void run(task_scheduler&) override {}
    // Sets done, then releases the semaphore once.
    void child_finished(runnable_task* child) override;
};

struct task_worker_state;

class task_scheduler {
public:
    static constexpr uint64_t max_workers = 8;

    // Starts count - 1 "task_worker" threads (count 2 to 8); worker 0 has no thread of its own and
    // is lent to the thread that runs a loop.
    explicit task_scheduler(uint64_t count);
    // Schedulers are never destroyed: their workers run until the process ends.
    ~task_scheduler() = delete;
    task_scheduler(const task_scheduler&) = delete;
    task_scheduler& operator=(const task_scheduler&) = delete;

    // Storage for a task from the calling thread's current page; null when size is larger than
    // 3968 - 16 bytes. Takes no lock.
    static void* allocate_task(uint64_t size);
    // Gives the storage back; callable on any thread.
    static void free_task(void* task);

    // Makes a task runnable; callable on any thread. Wakes at most one idle worker.
    void spawn(runnable_task* task);
    // Runs tasks of the calling worker's own deque until the waitable is done, then blocks until
    // it has been signalled. The calling thread must have a worker identity.
    void wait(waitable_task& waitable);
    // Runs the loop described by a root task to completion, the calling thread helping; then
    // destroys the root. A thread without a worker identity borrows worker 0's for the call, waiting
    // while another such thread holds it.
    void run_and_wait(runnable_task* root);
    // As run_and_wait, but returns false at once, the root untouched, when the calling thread would
    // have to wait for worker 0's identity.
    bool try_run_and_wait(runnable_task* root);

    uint64_t worker_count() const { return worker_count_; }
    // The calling thread's worker index in this scheduler, or -1 when it has none here.
    int64_t current_worker_index() const;
    uint64_t idle_count() const { return idle_count_.load(std::memory_order_relaxed); }
    // Indexes of the idle workers, bottom of the stack first (for tests).
    std::deque<uint64_t> idle_worker_indexes();

private:
    friend struct task_worker_thread;
    void worker_loop(task_worker_state& self);
    // Locked: removes the most recently idled worker, or null.
    task_worker_state* take_idle_worker();

    mutex mutex_;
    std::deque<runnable_task*> shared_queue_;
    uint64_t worker_count_;
    std::atomic<uint64_t> idle_count_{0};
    task_worker_state* idle_stack_[max_workers - 1] = {};
    task_worker_state* workers_[max_workers] = {};
    // Taken while a non-worker thread has worker 0's identity.
    semaphore worker0_seat_{1};
    void run_lent(runnable_task* root, bool borrow);
};

// Workers for a machine with the given number of logical processors: 2 below 3, else at most 8.
uint64_t task_worker_count_for(uint64_t processors);

// Starts building the process's scheduler on a short-lived thread, so that start-up does not wait
// for the worker threads.
void initialize_global_task_scheduler();
// The process's scheduler. Never null: a caller that comes before the build has finished (or
// before initialize_global_task_scheduler was called) waits for it, or builds it.
task_scheduler& global_task_scheduler();
